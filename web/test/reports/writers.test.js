import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { buildReport } from '../../src/reports/index.js';
import { csvBytes } from '../../src/reports/csv.js';
import { xlsxBytes } from '../../src/reports/xlsx.js';
import { nativeExportBody } from '../../src/reports/files.js';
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

async function python(script, file) {
  // Debian's own interpreter: python3-openpyxl is installed for it.
  const { stdout } = await run('/usr/bin/python3', ['-c', script, file], { maxBuffer: 64 << 20 });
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
// other systems do (a copy on a memory stick), becomes "-" as "/" of the title does; control characters and
// runs of white space become one space. A name too long for a file name (255 bytes) keeps its first whole
// characters and "…", and the period and extension stay whole.
test('a person\'s name in a proposed file name is a safe part of one, and the name fits in 255 bytes', () => {
  const cases = [
    // [the person's name, the name part of the proposed file name]
    ['هدى/سالم: "الأولى"', 'هدى-سالم- -الأولى-'],
    ['a\\b*c?d<e>f|g', 'a-b-c-d-e-f-g'],
    ['  منى\tبنت\nعلي\u0007  ', 'منى بنت علي'],
    ['', '1000000009'],
  ];
  for (const [name, part] of cases) {
    const state = { settings: {}, employees: [{ id: 'e', name, national: '1000000009', job: 'معلمة' }], records: [] };
    const report = buildReport('individual', state, { employeeId: 'e', ...NOVEMBER });
    assert.equal(nativeExportBody(report, 'csv').name, `التقرير الفردي_${part}_2026-11-01_2026-11-30.csv`, JSON.stringify(name));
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
