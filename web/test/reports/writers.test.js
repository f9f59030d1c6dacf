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
import { schoolState } from './fixtures.js';
import { scratchFolder } from './worker.js';

const run = promisify(execFile);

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
  ];
  for (const [kind, choice, base] of cases) {
    const report = buildReport(kind, state, choice);
    for (const format of ['xlsx', 'csv']) {
      assert.equal(nativeExportBody(report, format).name, `${base}.${format}`, `${kind} ${JSON.stringify(choice)}`);
    }
  }
});
