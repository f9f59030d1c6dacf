// The comparison («تقرير المقارنة») of many people with long, vowelled names: every page of its PDF prints
// its people's figures in the table beside the chart, and a person or a month without a recorded day says
// in the XLSX and CSV files what the chart says over it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { unzipSync } from 'fflate';

import { buildReport, nativeDocumentBody } from '../../src/reports/index.js';
import { reportFile } from '../../src/reports/files.js';
import { percent } from '../../src/reports/report.js';
import { NOT_AVAILABLE } from '../../src/nativeTexts.js';
import { FROM, TO, officeState } from './office.js';
import { pdfPages, pdfText, renderRequest, workerMissing } from './worker.js';

const FIRST_NAMES = ['أمل', 'بشرى', 'جود', 'دانة', 'هيفاء', 'وفاء', 'زينب', 'حصة', 'طيبة', 'يارا', 'كوثر', 'نوف', 'منيرة',
  'نجلاء', 'سلمى', 'عفاف', 'فوزية', 'صفية', 'قمر', 'رهف', 'شهد', 'تهاني', 'ثريا', 'خلود', 'ذكرى', 'ضحى', 'ظبية', 'غادة',
  'إيمان', 'ريم'];
// 53 characters, vowelled: with a first name, names of 56 to 59 characters.
const FAMILY = ' بِنْتُ عَبْدِ الرَّحْمَنِ بْنِ عَبْدِ الْعَزِيزِ بْنِ سُلَيْمَانَ آلِ عَبْدِ اللَّطِيفِ';
// The fourth person has no recorded day in the period.
const WITHOUT_DAYS = 3;

// The office with `n` people of long names in place of its four, each with the March of one of the four.
function staffOf(n) {
  const s = officeState();
  const march = (id) => s.records.filter((r) => r.employeeId === id);
  const records = [];
  const employees = FIRST_NAMES.slice(0, n).map((first, i) => {
    const id = `cp-${i}`;
    if (i !== WITHOUT_DAYS) records.push(...march(`of-${(i % 4) + 1}`).map((r) => ({ ...r, employeeId: id })));
    return { id, name: first + FAMILY, national: String(1000000000 + i), job: 'معلمة' };
  });
  return { ...s, employees, records };
}

const month = { from: FROM, to: TO, unit: 'count' };

test('a comparison prints every person\'s figures beside the chart, at most six a page, and the same cards on each', () => {
  // people (or months) → the number on each page
  const cases = [
    ['1 person', staffOf(1), month, [1]],
    ['2 people', staffOf(2), month, [2]],
    ['6 people', staffOf(6), month, [6]],
    ['7 people', staffOf(7), month, [4, 3]],
    ['12 people', staffOf(12), month, [6, 6]],
    ['13 people', staffOf(13), month, [5, 4, 4]],
    ['30 people', staffOf(30), month, [6, 6, 6, 6, 6]],
    ['13 months', staffOf(4), { from: '2025-03-01', to: TO, unit: 'rate', by: 'month' }, [5, 4, 4]],
  ];
  for (const [name, state, choice, sizes] of cases) {
    const { request, tables } = buildReport('analytics', state, choice);
    const byMonth = choice.by === 'month';
    assert.deepEqual(request.pages.map((p) => p.analyticsBars.length), sizes, name);
    const bars = request.pages.flatMap((p) => p.analyticsBars);
    assert.deepEqual(bars.map((b) => b.name), tables[0].rows.map((row) => row[0]), `${name}: everyone, in order`);
    for (const [p, page] of request.pages.entries()) {
      assert.deepEqual(page.headers, [byMonth ? 'الفترة' : 'الاسم', 'الحضور', 'الغياب'], `${name}, page ${p + 1}`);
      assert.deepEqual(page.rows.map((row) => row.slice(1)), page.analyticsBars.map((b) => [String(b.present), String(b.absent)]),
        `${name}, page ${p + 1}: the figures of its chart`);
      for (const [r, [shown]] of page.rows.entries()) {
        const whole = page.analyticsBars[r].name;
        assert.ok(shown === whole || (shown.endsWith(' …') && whole.startsWith(shown.slice(0, -2))), `${name}: ${shown}`);
      }
      // The cards are the report's: the same on every page.
      assert.deepEqual(page.badges, request.pages[0].badges, `${name}, page ${p + 1}`);
    }
  }
});

test('a person or a month without a recorded day says «غير متاح» in the XLSX and CSV, as the PDF\'s chart does', () => {
  const cases = [
    // February has no record; March has the staff's.
    ['by month', buildReport('analytics', officeState(), { from: '2026-02-01', to: TO, by: 'month', unit: 'rate' }), 'فبراير 2026'],
    ['by employee', buildReport('analytics', staffOf(6), month), FIRST_NAMES[WITHOUT_DAYS] + FAMILY],
  ];
  for (const [name, report, without] of cases) {
    const bars = report.request.pages.flatMap((p) => p.analyticsBars);
    assert.deepEqual(bars.filter((b) => !b.available).map((b) => b.name), [without], `${name}: the chart marks it`);
    const [comparison] = report.tables;
    for (const [who, recorded, present, , , rate] of comparison.rows) {
      assert.equal(rate, who === without ? NOT_AVAILABLE : percent(present, recorded), `${name}: ${who}`);
      assert.equal(recorded > 0, who !== without, `${name}: ${who}`);
    }
    const csv = new TextDecoder().decode(reportFile(report, 'csv').bytes).split('\r\n');
    assert.equal(csv.find((line) => line.startsWith(without)), `${without},0,0,0,0,${NOT_AVAILABLE}`, name);
    assert.ok(!csv.some((line) => line.endsWith(',0%')), `${name}: no rate of nothing`);
    const sheets = Object.values(unzipSync(reportFile(report, 'xlsx').bytes)).map((bytes) => new TextDecoder().decode(bytes)).join('');
    assert.ok(sheets.includes(NOT_AVAILABLE), name);
    assert.ok(!sheets.includes('>0%<'), `${name}: no rate of nothing`);
  }
});

test('a period without a recorded day prints no rate on its cards either', () => {
  const report = buildReport('analytics', officeState(), { from: '2026-02-01', to: '2026-02-28', unit: 'rate' });
  const notes = report.request.pages[0].badges.slice(1).map((b) => b.note);
  assert.deepEqual(notes, [NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE]);
});

// The PDF as the office hands it on: 30 people on five pages, each page with its six people by name in its
// table and under its chart, and «غير متاح» over the person without a recorded day.
test('the real PDF worker prints the comparison of 30 people on pages of six, each with its table',
  { skip: workerMissing }, async () => {
    const { request } = buildReport('analytics', staffOf(30), month);
    const result = await renderRequest(nativeDocumentBody(request, 'comparison-30'));
    assert.ok(result.ok, result.stderr);
    assert.equal(await pdfPages(result.pdf), 5);
    for (let p = 0; p < 5; p += 1) {
      const text = (await pdfText(result.pdf, p + 1)).replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '');
      const count = (word) => text.split(word).length - 1;
      assert.equal(count('الاسم'), 1, `page ${p + 1}: the table's header`);
      for (const first of FIRST_NAMES.slice(6 * p, 6 * p + 6)) {
        assert.equal(count(first), 2, `page ${p + 1}: ${first} in the table and under the chart`);
      }
      assert.equal(count(NOT_AVAILABLE), p === 0 ? 1 : 0, `page ${p + 1}`);
    }
  });
