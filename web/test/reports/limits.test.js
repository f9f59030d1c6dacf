import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  LIMITS, ReportError, buildReport, fewerRowsPerPage, nativeDocumentBody, pdfRequest, requestProblem,
} from '../../src/reports/index.js';
import { nativeExportBody, reportFile } from '../../src/reports/files.js';
import { pdfPages, renderRequest, workerMissing } from './worker.js';

function request(kind, orientation, pages) {
  return { title: 'اختبار الحدود', subtitle: 'بيانات اصطناعية', kind, orientation, pages };
}

function grid(rows, columns, cell = 'ع') {
  return {
    headers: Array.from({ length: columns }, (_, c) => `ع${c + 1}`),
    rows: Array.from({ length: rows }, () => Array(columns).fill(cell)),
  };
}

function badges(n) {
  return Array.from({ length: n }, () => ({ title: 'حضور', value: '1', tone: 'green' }));
}

// Each case is judged by the page-side check and by the worker's own model: both must agree.
const EDGES = [
  ['32 rows and 12 headers', request('late', 'portrait', [grid(32, 12)]), true],
  ['33 rows', request('late', 'portrait', [grid(33, 12)]), false],
  ['13 headers', request('late', 'portrait', [grid(3, 13)]), false],
  ['matrix 21 rows and 35 headers', request('absence-matrix', 'landscape', [grid(21, 35)]), true],
  ['matrix 22 rows', request('absence-matrix', 'landscape', [grid(22, 35)]), false],
  ['matrix 36 headers', request('absence-matrix', 'landscape', [grid(2, 36)]), false],
  ['a row one cell short', request('late', 'portrait', [{ headers: ['أ', 'ب'], rows: [['1']] }]), false],
  ['8 cards', request('import-audit', 'landscape', [{ ...grid(1, 2), badges: badges(8) }]), true],
  ['9 cards', request('import-audit', 'landscape', [{ ...grid(1, 2), badges: badges(9) }]), false],
  ['24 late entries', request('daily', 'landscape', [{ lateEntries: Array(24).fill({ name: 'س', minutes: 5 }) }]), true],
  ['25 late entries', request('daily', 'landscape', [{ lateEntries: Array(25).fill({ name: 'س', minutes: 5 }) }]), false],
  ['12 analytics bars', request('analytics', 'landscape', [{ analyticsBars: Array(12).fill({ name: 'س', workdays: 1 }) }]), true],
  ['13 analytics bars', request('analytics', 'landscape', [{ analyticsBars: Array(13).fill({ name: 'س', workdays: 1 }) }]), false],
  ['5 groups', request('rankings', 'landscape', [{ groups: Array(5).fill({ title: 'م' }) }]), false],
  ['sections of 24 rows', request('monthly', 'portrait', [{ sections: [grid(12, 2), grid(12, 2)] }]), true],
  ['sections of 25 rows', request('monthly', 'portrait', [{ sections: [grid(12, 2), grid(13, 2)] }]), false],
  ['4 sections', request('monthly', 'portrait', [{ sections: [grid(1, 2), grid(1, 2), grid(1, 2), grid(1, 2)] }]), false],
  ['identity cells alone', request('search', 'landscape', [{ identity: [{ title: 'أ', value: 'ب' }] }]), false],
  ['701 pages', request('late', 'landscape', Array(701).fill(grid(1, 1))), false],
  ['title of 199 marked letters', { ...request('late', 'portrait', [grid(1, 1)]), title: 'بِ'.repeat(199) }, true],
  ['title of 200 letters', { ...request('late', 'portrait', [grid(1, 1)]), title: 'ب'.repeat(200) }, false],
];

test('the page-side check and the worker agree at every limit of the request model',
  { skip: workerMissing, concurrency: 4 }, async (t) => {
    for (const [name, body, admitted] of EDGES) {
      await t.test(name, async () => {
        assert.equal(requestProblem(body) === '', admitted, `page-side check: ${requestProblem(body)}`);
        const result = await renderRequest(nativeDocumentBody(body, 'edge'));
        if (admitted) {
          assert.ok(result.ok, result.stderr);
        } else {
          assert.equal(result.ok, false);
          assert.match(result.stderr, /PDF_ERROR_CODE:output/);
          assert.doesNotMatch(result.stderr, /PDF_ERROR_PAGE:/);
        }
      });
    }
  });

// A school with `count` employees whose names are long enough to wrap in narrow columns, each with a
// record on every day of the period.
function bigSchool(count, from, days) {
  const employees = Array.from({ length: count }, (_, i) => ({
    id: `emp-${i}`,
    name: `عبدالرحمن بن محمد بن عبدالله بن سليمان آل ${['القحطاني', 'الزهراني', 'الشهري'][i % 3]} ${i + 1}`,
    national: String(1000000000 + i),
    job: 'معلمة التربية الإسلامية والدراسات الاجتماعية',
  }));
  const records = [];
  const start = Date.parse(from + 'T00:00:00Z');
  for (let d = 0; d < days; d += 1) {
    const date = new Date(start + d * 86400000).toISOString().slice(0, 10);
    employees.forEach((e, i) => {
      const late = (i + d) % 5 === 0 ? 9 : 0;
      records.push(i % 7 === 3
        ? { employeeId: e.id, date, status: 'permission', arrival: '06:50', departure: '13:30', lateMinutes: 0,
          permission: { type: 'personal', intervals: [{ from: '08:00', to: '09:00' }, { from: '10:00', to: '10:45' }] } }
        : { employeeId: e.id, date, status: late ? 'late' : 'present', arrival: '07:00', departure: '13:30', lateMinutes: late });
    });
  }
  return { settings: { school: 'مدرسة الاختبار' }, employees, records };
}

test('builders fill pages up to the limits and no further, and the worker renders what they fill',
  { skip: workerMissing, concurrency: 3 }, async (t) => {
    const cases = [
      ['absence matrix of a 31-day month', 'absence-matrix', bigSchool(43, '2026-10-01', 31),
        { from: '2026-10-01', to: '2026-10-31' }, {}, LIMITS.matrixRows],
      ['individual over 61 days', 'individual', bigSchool(1, '2026-10-01', 61),
        { employeeId: 'emp-0', from: '2026-10-01', to: '2026-11-30' }, {}, LIMITS.rows],
      ['daily roster with wrapped names and stacked permission times', 'daily', bigSchool(75, '2026-10-04', 1),
        { day: '2026-10-04' }, {}, LIMITS.rows],
      ['daily roster with 7 rows a page', 'daily', bigSchool(30, '2026-10-04', 1), { day: '2026-10-04' },
        { rowsPerPage: 7 }, 7],
      ['monthly of 70 staff', 'monthly', bigSchool(70, '2026-10-01', 31), { from: '2026-10-01', to: '2026-10-31' }, {},
        LIMITS.rows],
      ['permission sheet of 45 staff', 'permission-monthly', bigSchool(45, '2026-10-01', 31),
        { from: '2026-10-01', to: '2026-10-31' }, {}, LIMITS.rows],
      ['rankings of long names and long jobs', 'rankings', bigSchool(20, '2026-10-01', 31),
        { from: '2026-10-01', to: '2026-10-31' }, {}, 0],
      ['daily register with cards and the late list on its last page', 'daily-combined', bigSchool(40, '2026-10-04', 1),
        { day: '2026-10-04' }, {}, LIMITS.rows],
    ];
    for (const [name, kind, state, choice, options, most] of cases) {
      await t.test(name, async () => {
        const { request } = buildReport(kind, state, choice, options);
        const counts = request.pages.filter((p) => p.headers).map((p) => p.rows.length);
        assert.ok(Math.max(...counts) <= most, `${counts}`);
        if (kind === 'absence-matrix') {
          assert.deepEqual(counts, [21, 21, 1]);
          assert.equal(request.pages[0].headers.length, LIMITS.matrixHeaders);
        }
        const result = await renderRequest(nativeDocumentBody(request, 'edge'));
        assert.ok(result.ok, `${counts}\n${result.stderr}`);
        assert.equal(await pdfPages(result.pdf), request.pages.length);
      });
    }
  });

// The PDF alone is refused for what its pages cannot hold; the XLSX and CSV files have no pages and are made
// from the same tables.
test('a PDF that its pages cannot hold is refused with its own error, naming the row, and the files are still made', () => {
  const one = { settings: {}, employees: [{ id: 'e', name: 'سعاد', national: '1000000000' }], records: [] };
  const months = (n) => ({ from: '1970-01-01', to: new Date(Date.UTC(1970, n, 0)).toISOString().slice(0, 10) });
  const built = buildReport('absence-matrix', one, months(700));
  assert.equal(pdfRequest(built), built.request);
  assert.equal(built.request.pages.length, 700);
  assert.equal(requestProblem(built.request), '');
  // One permission of 120 intervals: its times stand one under another, taller than any page.
  const intervals = Array.from({ length: 120 }, (_, i) => ({ from: `${String(6 + Math.floor(i / 12)).padStart(2, '0')}:${String((i % 12) * 5).padStart(2, '0')}`,
    to: `${String(6 + Math.floor(i / 12)).padStart(2, '0')}:${String((i % 12) * 5 + 1).padStart(2, '0')}` }));
  const tall = {
    settings: {}, records: [{ employeeId: 'e2', date: '2026-03-03', status: 'permission', permission: { type: 'personal', intervals } }],
    employees: [{ id: 'e1', name: 'سعاد', national: '1000000000' }, { id: 'e2', name: 'هدى بنت سالم', national: '1000000001' }],
  };
  const cases = [
    ['the absence matrix of 701 months', buildReport('absence-matrix', one, months(701)), 'pages',
      'يتجاوز التقرير 700 صفحة (701)؛ يُرجى اختيار فترة أقصر.', 'سجل الغياب_1970-01-01_2028-05-31'],
    ['the day of a permission of 120 intervals', buildReport('daily', tall, { day: '2026-03-03' }), 'layout',
      'صف هدى بنت سالم ليوم 03/03/2026 لا تتسع له صفحة التقرير حتى وحده؛ يُرجى تقصير نصوصه.', 'تقرير الحضور اليومي_2026-03-03'],
  ];
  for (const [name, report, code, message, fileName] of cases) {
    assert.throws(() => pdfRequest(report), (e) => e instanceof ReportError && e.code === code && e.message === message, name);
    const csv = reportFile(report, 'csv');
    assert.equal(csv.name, fileName + '.csv', name);
    assert.ok(new TextDecoder().decode(csv.bytes).split('\r\n').length > 2, `${name}: the CSV holds the rows`);
    assert.equal(nativeExportBody(report, 'xlsx').name, fileName + '.xlsx', name);
  }
  // The day's table keeps every interval of the permission that the page could not hold.
  const day = buildReport('daily', tall, { day: '2026-03-03' });
  assert.equal(day.tables[0].rows[1][8].split(' ، ').length, 120);
});

test('a choice that does not name what the report needs is refused with an input error', () => {
  const state = { settings: {}, employees: [], records: [] };
  for (const [kind, choice] of [['daily', {}], ['daily', { day: '2026-02-30' }], ['individual', { from: '2026-01-01', to: '2026-01-31' }],
    ['monthly', { from: '2026-02-01', to: '2026-01-01' }], ['search', {}], ['unknown', {}]]) {
    assert.throws(() => buildReport(kind, state, choice), (e) => e instanceof ReportError && e.code === 'input', kind);
  }
});

test('after the worker refuses a crowded page, the offered rows per page rebuild a report that it renders',
  { skip: workerMissing }, async () => {
    const state = bigSchool(40, '2026-10-04', 1);
    const { request } = buildReport('daily', state, { day: '2026-10-04' });
    // Two pages' rows on one page: more wrapped rows than the page can hold.
    const crowded = structuredClone(request);
    crowded.pages[0].rows = [...crowded.pages[0].rows, ...crowded.pages[1].rows].slice(0, LIMITS.rows);
    crowded.pages[1].rows = crowded.pages[1].rows.slice(0, 1);
    const refused = await renderRequest(nativeDocumentBody(crowded, 'crowded'));
    assert.equal(refused.ok, false);
    assert.match(refused.stderr, /PDF_ERROR_CODE:layout/);
    const page = Number(/PDF_ERROR_PAGE:(\d+)/.exec(refused.stderr)?.[1]);
    assert.equal(page, 1);
    const rowsPerPage = fewerRowsPerPage(crowded, page);
    assert.ok(rowsPerPage > 0 && rowsPerPage < crowded.pages[0].rows.length);
    const retried = buildReport('daily', state, { day: '2026-10-04' }, { rowsPerPage });
    assert.ok(retried.request.pages.every((p) => (p.rows?.length ?? 0) <= rowsPerPage));
    assert.ok((await renderRequest(nativeDocumentBody(retried.request, 'retried'))).ok);
  });
