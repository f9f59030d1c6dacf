import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { buildReport } from '../../src/reports/index.js';
import { csvBytes } from '../../src/reports/csv.js';
import { xlsxBytes } from '../../src/reports/xlsx.js';
import { exportName, nativeExportBody } from '../../src/reports/files.js';
import { cutGraphemes } from '../../src/reports/text.js';
import { TEXT_BOUNDS } from '../../src/state/textBounds.js';
import { schoolState } from './fixtures.js';
import { scratchFolder } from './worker.js';

const run = promisify(execFile);
const NOVEMBER = { from: '2026-11-01', to: '2026-11-30' };

// Cells that a writer must keep as they are: leading zeros, times, a comma, quotes, a line break,
// leading and trailing spaces, Arabic with marks, and texts that a spreadsheet would take for formulas.
const TRICKY = {
  name: 'حالات: خاصة/تجريبية',
  headers: ['م', 'النص', 'الوقت', 'العدد'],
  rows: [
    [1, '0123456789', '07:05', 0],
    [2, 'قال: "نعم"، ثم غادر, مبكرًا', '13:30', 2.5],
    [3, 'سطر أول\nسطر ثانٍ', '00:00', -4],
    [4, '  مسافات حولها  ', '—', 1000000],
    [5, '=SUM(A1:A2)', '+1', 12],
  ],
};

const READ_XLSX = `
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in book.worksheets:
    out.append({"name": ws.title, "rtl": bool(ws.sheet_view.rightToLeft), "frozen": ws.freeze_panes,
                "bold": [c.font.b for c in ws[1]],
                "rows": [[c.value for c in row] for row in ws.iter_rows()]})
print(json.dumps(out, ensure_ascii=False))
`;

// The first sheet's cells, and which of the first five rows' written cells are bold.
const READ_XLSX_HEAD = `
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[c.value for c in row] for row in ws.iter_rows()]
bold = [[c.font.b for c in row if c.value is not None] for row in ws.iter_rows(max_row=5)]
print(json.dumps([{"name": ws.title, "frozen": ws.freeze_panes, "bold": bold, "rows": rows}], ensure_ascii=False))
`;

const READ_CSV = `
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))
`;

async function python(script, ...files) {
  // Debian's own interpreter: python3-openpyxl is installed for it.
  const { stdout } = await run('/usr/bin/python3', ['-c', script, ...files], { maxBuffer: 64 << 20 });
  return JSON.parse(stdout);
}

test('an XLSX workbook reads back in openpyxl with the same cells, numbers as numbers, right to left', async () => {
  const report = buildReport('absence-matrix', schoolState(), { from: '2026-10-20', to: '2026-11-30' });
  const tables = [TRICKY, ...report.tables];
  const file = path.join(scratchFolder(), 'book.xlsx');
  fs.writeFileSync(file, xlsxBytes(tables));
  const sheets = await python(READ_XLSX, file);
  assert.deepEqual(sheets.map((s) => s.name), ['حالات- خاصة-تجريبية', 'أكتوبر 2026', 'نوفمبر 2026']);
  sheets.forEach((sheet, i) => {
    const t = tables[i];
    assert.equal(sheet.rtl, true);
    assert.equal(sheet.frozen, 'A2');
    assert.ok(sheet.bold.every(Boolean));
    // openpyxl gives None for an empty text cell.
    const expected = [t.headers, ...t.rows].map((r) => r.map((v) => (v === '' ? null : v)));
    assert.deepEqual(sheet.rows, expected, t.name);
  });
});

test('a CSV reads back in Python\'s csv module with the same cells; BOM, CRLF and formulas kept inert', async () => {
  const file = path.join(scratchFolder(), 'table.csv');
  const bytes = csvBytes(TRICKY);
  fs.writeFileSync(file, bytes);
  assert.deepEqual([...bytes.slice(0, 3)], [0xef, 0xbb, 0xbf]);
  const text = new TextDecoder().decode(bytes);
  assert.ok(text.endsWith('\r\n'));
  assert.equal(text.split('\r\n').length, TRICKY.rows.length + 2, 'the line break inside a cell stays inside its quotes');
  const rows = await python(READ_CSV, file);
  const expected = [TRICKY.headers, ...TRICKY.rows].map((r) => r.map(String));
  expected[5][1] = "'=SUM(A1:A2)";
  expected[5][2] = "'+1";
  assert.deepEqual(rows, expected);
});

test('sheet names are cut to 31 characters and made unique', async () => {
  const long = 'سجل الحضور والانصراف للفصل الدراسي الأول كاملًا';
  const file = path.join(scratchFolder(), 'names.xlsx');
  fs.writeFileSync(file, xlsxBytes([{ ...TRICKY, name: long }, { ...TRICKY, name: long }, { ...TRICKY, name: '' }]));
  const names = (await python(READ_XLSX, file)).map((s) => s.name);
  assert.equal(new Set(names).size, 3);
  for (const n of names) assert.ok(Array.from(n).length <= 31, n);
});

test('the export bodies carry the workbook and the CSV of every table of a report, named after it', async () => {
  const report = buildReport('absence-matrix', schoolState(), { from: '2026-10-20', to: '2026-11-30' });
  const folder = scratchFolder();
  const xlsx = nativeExportBody(report, 'xlsx');
  assert.equal(xlsx.dataset, 'school');
  assert.equal(xlsx.name, 'سجل الغياب_2026-10-20_2026-11-30.xlsx');
  assert.match(xlsx.base64, /^[A-Za-z0-9+/]+=*$/);
  fs.writeFileSync(path.join(folder, xlsx.name), Buffer.from(xlsx.base64, 'base64'));
  const sheets = await python(READ_XLSX, path.join(folder, xlsx.name));
  assert.deepEqual(sheets.map((s) => s.rows.length), report.tables.map((t) => t.rows.length + 1));

  const csv = nativeExportBody(report, 'csv');
  assert.equal(csv.name, 'سجل الغياب_2026-10-20_2026-11-30.csv');
  fs.writeFileSync(path.join(folder, csv.name), Buffer.from(csv.base64, 'base64'));
  const rows = await python(READ_CSV, path.join(folder, csv.name));
  const expected = report.tables.flatMap((t, i) => [...(i ? [[]] : []), [t.name], t.headers, ...t.rows]
    .map((r) => r.map(String)));
  assert.deepEqual(rows, expected);
});

test('a proposed file name names a one-day period once, a longer period by both ends, no period not at all', () => {
  const state = schoolState();
  const cases = [
    ['daily', { day: '2026-11-04' }, 'تقرير الحضور اليومي_2026-11-04'],
    ['daily-summary', { day: '2026-11-04' }, 'ملخص الحضور اليومي_2026-11-04'],
    ['daily-combined', { day: '2026-11-04' }, 'التقرير اليومي الموحد_2026-11-04'],
    ['late', { from: '2026-11-04', to: '2026-11-04' }, 'كشف التأخير_2026-11-04'],
    ['late', { from: '2026-11-01', to: '2026-11-30' }, 'كشف التأخير_2026-11-01_2026-11-30'],
    ['import-audit', {}, 'سجل اعتماد ملفات الحضور'],
    // A person's files name the person, so that a second person's file does not take the first one's name.
    ['individual', { employeeId: 'emp-d4', ...NOVEMBER }, 'التقرير الفردي_مريم خالد عبدالرحمن بن سعيد آل عامر_2026-11-01_2026-11-30'],
    ['individual', { employeeId: 'emp-a1', ...NOVEMBER }, 'التقرير الفردي_نورة عبدالله سالم القحطاني_2026-11-01_2026-11-30'],
    ['employee-events', { employeeId: 'emp-d4', ...NOVEMBER }, 'سجل أحداث الموظفـ-ـة_مريم خالد عبدالرحمن بن سعيد آل عامر_2026-11-01_2026-11-30'],
    ['employee-events', { employeeId: 'emp-e5', from: '2026-11-04', to: '2026-11-04' }, 'سجل أحداث الموظفـ-ـة_سارة إبراهيم ناصر الدوسري_2026-11-04'],
  ];
  for (const [kind, choice, base] of cases) {
    const report = buildReport(kind, state, choice);
    for (const format of ['xlsx', 'csv']) {
      assert.equal(nativeExportBody(report, format).name, `${base}.${format}`, `${kind} ${JSON.stringify(choice)}`);
    }
  }
});

// A name as people type it into the staff list: every character that a file system refuses in a name, or that
// other systems do (a copy on a memory stick), becomes "-" as "/" of the title does, and so does a direction
// mark, an override or an isolate, as in the PDF's own name; control characters and runs of white space
// become one space. The civil number names the person when nothing of the name is left (no letter, no digit),
// and a name stored as a value of another kind is named by its kind, as the daily grid names it. A name too
// long for a file name (255 bytes) keeps its first whole characters and "…", and the period and extension
// stay whole.
test('a person\'s name in a proposed file name is a safe part of one, and the name fits in 255 bytes', () => {
  const cases = [
    // [the person's name, the name part of the proposed file name]
    ['هدى/سالم: "الأولى"', 'هدى-سالم- -الأولى-'],
    ['a\\b*c?d<e>f|g', 'a-b-c-d-e-f-g'],
    ['  منى\tبنت\nعلي\u0007  ', 'منى بنت علي'],
    ['', '1000000009'],
    ['\u200fهدى سالم\u200f', '-هدى سالم-'],
    ['\u202eنورة\u202c \u061cعلي', '-نورة- -علي'],
    ['\u2067منى\u2069 \u2066A12\u2069', '-منى- -A12-'],
    ['   ', '1000000009'],
    ['\u200f \u202e\u200e', '1000000009'],
    [{ first: 'أحمد' }, 'كائن'],
    [['أحمد'], 'قائمة'],
    [null, '1000000009'],
  ];
  for (const [name, part] of cases) {
    const state = { settings: {}, employees: [{ id: 'e', name, national: '1000000009', job: 'معلمة' }], records: [] };
    for (const [kind, title] of [['individual', 'التقرير الفردي'], ['employee-events', 'سجل أحداث الموظفـ-ـة']]) {
      const report = buildReport(kind, state, { employeeId: 'e', ...NOVEMBER });
      assert.equal(nativeExportBody(report, 'csv').name, `${title}_${part}_2026-11-01_2026-11-30.csv`, `${kind} ${JSON.stringify(name)}`);
    }
  }
  // A vowelled name at the staff list's bound of 60 characters takes 192 bytes: whole beside the shorter
  // title, cut beside the longer one.
  const vowelled = cutGraphemes('عَبْدُ الرَّحْمَٰنِ بْنُ مُحَمَّدِ بْنِ عَبْدِ اللَّهِ بْنِ عَبْدِ الْعَزِيزِ آلِ سُعُودٍ الْقَحْطَانِيُّ',
    TEXT_BOUNDS.name.chars);
  const state = { settings: {}, employees: [{ id: 'e', name: vowelled, national: '1000000009' }], records: [] };
  for (const [kind, whole] of [['individual', true], ['employee-events', false]]) {
    for (const format of ['xlsx', 'csv']) {
      const { name } = nativeExportBody(buildReport(kind, state, { employeeId: 'e', ...NOVEMBER }), format);
      const bytes = Buffer.byteLength(name);
      assert.ok(bytes <= 255 && bytes > 240, `${kind} ${format}: ${bytes} bytes`);
      const period = `_2026-11-01_2026-11-30.${format}`;
      assert.ok(name.endsWith(period), name);
      const part = name.slice(name.indexOf('_') + 1, -period.length);
      if (whole) {
        assert.equal(part, vowelled, `${kind} ${format}`);
      } else {
        assert.ok(part.endsWith('…') && vowelled.startsWith(part.slice(0, -1)), `${kind} ${format}: ${part}`);
        assert.ok(!/^[\u064b-\u0652\u0670]/u.test(vowelled.slice(part.length - 1)), 'no mark is parted from its letter');
      }
    }
  }
});

// The person's part is cut at whole characters: a vowel mark stays with its letter. Budgets (the bytes left
// for the part beside the title, the period and the extension) from a table, some ending where a cut at code
// points would leave a letter's mark behind, some where it would not.
test('a person\'s name cut for a file name keeps every mark with its letter, whatever bytes are left for it', () => {
  const vowelled = cutGraphemes('عَبْدُ الرَّحْمَٰنِ بْنُ مُحَمَّدِ بْنِ عَبْدِ اللَّهِ بْنِ عَبْدِ الْعَزِيزِ آلِ سُعُودٍ الْقَحْطَانِيُّ',
    TEXT_BOUNDS.name.chars);
  const bytes = (text) => Buffer.byteLength(text);
  const tail = '_2026-11-01_2026-11-30.csv';
  const marked = /^\p{M}/u;
  // The longest prefix of `parts` joined that leaves room for "…" within `budget` bytes.
  const longest = (parts, budget) => {
    let kept = '';
    for (const part of parts) { if (bytes(kept + part + '…') > budget) break; kept += part; }
    return kept;
  };
  const letters = Array.from(new Intl.Segmenter('ar', { granularity: 'grapheme' }).segment(vowelled), (g) => g.segment);
  const budgets = [20, 22, 23, 60, 61, 101, 150, 188];
  assert.ok(budgets.some((b) => marked.test(vowelled.slice(longest(Array.from(vowelled), b).length))),
    'a cut at code points would leave a mark behind at one of the budgets');
  assert.ok(budgets.some((b) => !marked.test(vowelled.slice(longest(Array.from(vowelled), b).length))));
  for (const budget of budgets) {
    const title = 'x'.repeat(255 - budget - 1 - bytes(tail));
    const name = exportName({ title, periodStart: '2026-11-01', periodEnd: '2026-11-30' }, 'csv', vowelled);
    assert.ok(bytes(name) <= 255 && name.startsWith(`${title}_`) && name.endsWith(tail), `${budget}: ${name}`);
    const part = name.slice(title.length + 1, -tail.length);
    assert.equal(part, `${longest(letters, budget).trimEnd()}…`, `${budget} bytes`);
    assert.ok(!marked.test(vowelled.slice(part.length - 1)), `${budget} bytes: no mark parted from its letter`);
  }
});

// The identity band that heads every page of a person's PDF, its labels and values as the request holds them,
// heads the person's files: in the CSV as label-and-value lines and an empty line before the column row, in
// the workbook as rows above the table, which keeps its header row bold and frozen under them.
test('a person\'s XLSX and CSV begin with the identity band of the PDF, then the table', async (t) => {
  const state = schoolState();
  for (const [kind, employeeId] of [['individual', 'emp-d4'], ['employee-events', 'emp-e5']]) {
    await t.test(kind, async () => {
      const report = buildReport(kind, state, { employeeId, ...NOVEMBER });
      const bands = report.request.pages.map((p) => JSON.stringify(p.identity));
      assert.equal(new Set(bands).size, 1, 'one band on every page');
      const band = report.request.pages[0].identity.map((c) => [c.title, c.value]);
      assert.deepEqual(band.map(([title]) => title), ['الاسم', 'السجل المدني', 'المسمى الوظيفي']);
      const [table] = report.tables;
      const folder = scratchFolder();

      const csv = nativeExportBody(report, 'csv');
      fs.writeFileSync(path.join(folder, 'person.csv'), Buffer.from(csv.base64, 'base64'));
      const lines = await python(READ_CSV, path.join(folder, 'person.csv'));
      assert.deepEqual(lines, [...band, [], table.headers, ...table.rows].map((r) => r.map(String)));

      const xlsx = nativeExportBody(report, 'xlsx');
      fs.writeFileSync(path.join(folder, 'person.xlsx'), Buffer.from(xlsx.base64, 'base64'));
      const [sheet] = await python(READ_XLSX_HEAD, path.join(folder, 'person.xlsx'));
      const cells = (r) => r.map((v) => (v === '' ? null : v));
      assert.deepEqual(sheet.rows, [...band, [], table.headers, ...table.rows].map(cells)
        .map((r) => [...r, ...Array(table.headers.length - r.length).fill(null)]));
      assert.equal(sheet.frozen, 'A6', 'the column row stays in view with the band above it');
      assert.deepEqual(sheet.bold.slice(0, 5), [[true, false], [true, false], [true, false], [], Array(table.headers.length).fill(true)]);
      // The civil number stays text: a leading zero is kept.
      assert.equal(typeof sheet.rows[1][1], 'string');
    });
  }
});

// Two people whose names and jobs are longer than any report's column line: the 54 letters, and a
// vowelled name at the staff list's bound of 60 characters. Each has a day of every leave kind (a leave detail
// and a list of kinds longer than their lines), absences, late days, permissions (two intervals on the 4th)
// and remote days; the import audit holds a device file's long name.
const LONG_NAME = 'عبدالرحمن بن عبدالعزيز بن سليمان آل عبداللطيف القحطاني';
const VOWELLED_NAME = cutGraphemes('عَبْدُ الرَّحْمَٰنِ بْنُ مُحَمَّدِ بْنِ عَبْدِ اللَّهِ بْنِ عَبْدِ الْعَزِيزِ آلِ سُعُودٍ الْقَحْطَانِيُّ',
  TEXT_BOUNDS.name.chars);
const LONG_JOBS = ['معلم الدراسات الإسلامية والقرآن الكريم للصفوف العليا', 'مُشْرِفَةُ النَّشَاطِ الطُّلَّابِيِّ وَالتَّوْجِيهِ وَالْإِرْشَادِ'];
const LEAVE_DETAIL = '5 • إجازة سنوية: 1، إجازة مرضية: 1، إجازة اضطرارية: 1، إجازة رسمية: 1، إجازة أخرى: 1';
const LEAVE_KINDS = 'إجازة سنوية وإجازة مرضية وإجازة اضطرارية وإجازة رسمية وإجازة أخرى';
const DEVICE_FILE = 'تصدير_جهاز_البصمة_المدرسة_الابتدائية_الثالثة_عشرة_الفصل_الدراسي_الأول_1448.csv';
const INTERVALS = '09:00 – 10:30 ، 11:15 – 12:00';

function longNamesState() {
  const day = (d) => `2026-11-${String(d).padStart(2, '0')}`;
  const leave = (leaveType) => ({ status: 'leave', leaveType });
  const permission = (type, intervals = [{ from: '10:00', to: '11:00' }]) => ({ status: 'permission', arrival: '06:40', permission: { type, intervals } });
  const days = {
    1: leave('annual'), 2: leave('sick'), 3: leave('emergency'), 5: leave('official'), 8: leave('other'),
    4: permission('personal', [{ from: '09:00', to: '10:30' }, { from: '11:15', to: '12:00' }]),
    9: { status: 'absent' }, 10: { status: 'late', arrival: '07:12' }, 11: permission('personal'), 15: permission('personal'),
    17: permission('official'), 19: permission('official'), 22: permission('personal'), 24: { status: 'remote', remote: 'approved' },
    25: { status: 'remote', remote: 'awaiting' }, 29: { status: 'late', arrival: '07:01' },
  };
  const employees = [
    { id: 'p1', name: LONG_NAME, national: '1000000017', job: LONG_JOBS[0] },
    { id: 'p2', name: VOWELLED_NAME, national: '1000000025', job: LONG_JOBS[1] },
    { id: 'p3', name: 'منى علي', national: '1000000033', job: 'معلمة' },
  ];
  const records = [];
  for (const e of employees) {
    for (let d = 1; d <= 30; d += 1) {
      if ([6, 7, 13, 14, 20, 21, 27, 28].includes(d)) continue;
      const own = e.id === 'p3' ? {} : days[d] ?? {};
      records.push({ employeeId: e.id, date: day(d), status: 'present', arrival: '06:40', departure: '13:30', ...own });
    }
  }
  return {
    settings: { school: 'مدرسة', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
    dailySchedules: {},
    employees,
    records,
    sourceArchives: [{ id: 'a1', kind: 'csv-import', fileName: DEVICE_FILE, importedAt: '2026-11-28T09:30:00Z', rows: 40,
      counts: { added: 40 }, period: { from: day(1), to: day(30) } }],
  };
}

// Every cell of each file, read back as a spreadsheet program or a script reads it.
const READ_CELLS = `
import csv, json, sys, openpyxl
out = []
for name in sys.argv[1:]:
    if name.endswith('.xlsx'):
        book = openpyxl.load_workbook(name)
        out.append([str(c.value) for ws in book.worksheets for row in ws.iter_rows() for c in row if c.value is not None])
    else:
        with open(name, newline='', encoding='utf-8-sig') as f:
            out.append([cell for row in csv.reader(f) for cell in row])
print(json.dumps(out, ensure_ascii=False))
`;

// Each text is printed whole in the files: the PDF alone shortens a cell to its line. And no cell holds a
// direction mark or isolate: a filter or a formula on a time or a name finds what the person reads.
test('every report\'s XLSX and CSV hold names, jobs and details whole, and no cell a bidirectional control', async () => {
  const state = longNamesState();
  const month = { from: '2026-11-01', to: '2026-11-30' };
  const names = [LONG_NAME, VOWELLED_NAME];
  const people = [...names, ...LONG_JOBS];
  const cases = [
    ['daily', { day: '2026-11-04' }, [...people, INTERVALS]],
    ['daily-summary', { day: '2026-11-04' }, people],
    ['daily-combined', { day: '2026-11-04' }, names],
    ['individual', { employeeId: 'p1', ...month }, [LONG_NAME, LONG_JOBS[0]]],
    ['employee-events', { employeeId: 'p2', ...month }, [VOWELLED_NAME, LONG_JOBS[1]]],
    ['monthly', month, [...names, LEAVE_DETAIL]],
    ['permission-monthly', month, people],
    ['absence-matrix', month, names],
    ['late', month, people],
    ['remote-leave', month, [...names, LEAVE_KINDS]],
    ['search', { query: 'غياب', ...month, records: [{ employeeId: 'p1', date: '2026-11-09' }, { employeeId: 'p2', date: '2026-11-09' }] }, names],
    ['import-audit', {}, [DEVICE_FILE]],
    ['rankings', month, people],
    ['analytics', { ...month, unit: 'count' }, names],
  ];
  const folder = scratchFolder();
  const files = [];
  for (const [kind, choice] of cases) {
    const report = buildReport(kind, state, choice);
    for (const format of ['xlsx', 'csv']) {
      const file = path.join(folder, `${kind}.${format}`);
      fs.writeFileSync(file, Buffer.from(nativeExportBody(report, format).base64, 'base64'));
      files.push(file);
    }
  }
  const read = await python(READ_CELLS, ...files);
  cases.forEach(([kind, , whole], i) => {
    for (const [f, format] of [[2 * i, 'xlsx'], [2 * i + 1, 'csv']]) {
      const cells = read[f];
      for (const text of whole) assert.ok(cells.includes(text), `${kind} ${format}: «${text}» whole`);
      assert.deepEqual(cells.filter((c) => c.endsWith('…')), [], `${kind} ${format}: nothing shortened`);
      assert.deepEqual(cells.filter((c) => /\p{Bidi_Control}/u.test(c)), [], `${kind} ${format}: no bidirectional control`);
    }
  });
});
