import assert from 'node:assert/strict';
import { test } from 'node:test';

import { REPORT_KINDS, buildReport, nativeDocumentBody, requestProblem } from '../../src/reports/index.js';
import { choiceFor, schoolState } from './fixtures.js';
import { NOTE_DAY, officeState } from './office.js';
import { pdfPages, pdfText, renderRequest, workerMissing } from './worker.js';
import { statusText } from '../../src/reports/records.js';
import { plainText } from '../../src/reports/text.js';

// Card counts that the renderer's page layout can place under a table of the kind (a table that reaches
// its floor leaves room only for these).
const CARD_COUNTS = {
  daily: [0, 4, 6, 7, 8],
  'daily-summary': [0, 4, 6, 7, 8],
  'permission-monthly': [0, 4],
  monthly: [0, 4],
};

const state = schoolState();
const built = Object.fromEntries(REPORT_KINDS.map((kind) => [kind, buildReport(kind, state, choiceFor(kind, state))]));

test('every kind builds a request the model admits, with the school names and the kind\'s card counts', () => {
  for (const kind of REPORT_KINDS) {
    const { request } = built[kind];
    assert.equal(requestProblem(request), '', kind);
    assert.equal(request.kind, kind);
    assert.equal(request.school, 'الابتدائية الثالثة عشرة');
    assert.equal(request.education, 'الإدارة العامة للتعليم بالمنطقة الشرقية');
    assert.equal(request.principal, 'أمل فهد');
    for (const page of request.pages) {
      const n = page.badges?.length ?? 0;
      assert.ok((CARD_COUNTS[kind] ?? [0, 1, 2, 3, 4, 5, 6, 7, 8]).includes(n), `${kind}: ${n} cards`);
    }
  }
});

// A page's cell is the table's text, or its first words and "…" where the column keeps one line (the late
// list's name column does not hold the longest name here); the page may set a text in direction isolates (the
// roster's permission times), which the table's value has not.
test('the PDF pages carry exactly the rows of the exported table, numbered on across pages', () => {
  const printed = (cell, whole) => (cell.endsWith('…') && whole.startsWith(cell.slice(0, -1).trimEnd()) ? whole : cell);
  for (const kind of ['daily', 'daily-summary', 'individual', 'monthly', 'permission-monthly', 'late', 'search']) {
    const { request, tables } = built[kind];
    // The files' writers drop the direction marks that a table's cell holds for the PDF (plainText).
    const wholeRows = tables[0].rows.map((r) => r.map((cell) => plainText(String(cell))));
    const pageRows = request.pages.flatMap((p) => p.rows ?? [])
      .map((r, i) => r.map((cell, c) => printed(plainText(cell), wholeRows[i]?.[c] ?? '')));
    assert.deepEqual(pageRows, wholeRows, kind);
    assert.deepEqual(request.pages.filter((p) => p.headers).map((p) => p.headers)[0], tables[0].headers, kind);
  }
});

// A word means one thing in every report, and reads the same in its PDF and in its files (sheet names too).
test('every kind writes a report word one way in its request and its tables', () => {
  const variants = [
    // [the reports' spelling, another spelling of the same word]
    ['عن بُعد', 'عن بعد'],
  ];
  for (const kind of REPORT_KINDS) {
    const text = JSON.stringify([built[kind].request, built[kind].tables]);
    for (const [word, other] of variants) assert.ok(!text.includes(other), `${kind}: «${other}» where the reports write «${word}»`);
  }
});

// A day of `staff` people on the default schedule (assembly 06:45) of whom the first `late` arrive late, the
// k-th (from 0) at 06:46 + k, so k + 1 minutes late.
function lateDay(staff, late) {
  const day = '2026-03-03';
  const employees = Array.from({ length: staff }, (_, i) => ({ id: `p${i}`, name: `موظفة ${i + 1}`, national: String(1000000000 + i), job: 'معلمة' }));
  const records = employees.map((e, i) => (i < late
    ? { employeeId: e.id, date: day, status: 'late', arrival: `${String(6 + Math.floor((46 + i) / 60)).padStart(2, '0')}:${String((46 + i) % 60).padStart(2, '0')}`, departure: '13:30' }
    : { employeeId: e.id, date: day, status: 'present', arrival: '06:40', departure: '13:30' }));
  return { state: { settings: { school: 'مدرسة' }, employees, records }, choice: { day } };
}

// Pages as [table rows, cards, late entries] ('-' for a page without a table), and the late people in order.
const shape = (request) => request.pages.map((p) => [p.headers ? p.rows.length : '-', p.badges?.length ?? 0, p.lateEntries?.length ?? 0]);

// The roster ("daily") and the register ("daily-combined") fill every page before the closing one, in the
// order of the table, and the closing page (the cards, and the late list where it fits beside them) takes
// the rows left, or when it cannot hold them all only the last. The late list joins the closing page when
// that page holds a row with it; a list longer than one panel takes (24) stands on pages of its own.
// Page splits by hand from the page geometry (landscape, points, y up): the body starts at y 451.28 under a
// 28-point table header; without cards the table may reach down to 92, above the signatures. Under the
// table the cards take 63, and the late panel, 75 + 15.5 a line of two names, ends above 92: beside one late
// name the table ends above 245.5, beside eight above 292.
// - Roster rows are measured (these need 12.4, and 5 points are kept spare): a page without cards holds
//   (451.28 − 92 − 28 − 5) / 12.4 = 326.28 / 12.4 → 26 rows; the closing page with its 4 cards (table floor
//   160) 258.28 / 12.4 → 20. Beside the late list the rows count at the 19.2 they may fill to: beside one
//   name 172.78 / 19.2 → 8, beside eight 126.28 / 19.2 → 6.
// - Register rows stand 18 high up to 17 rows and 15 from 18 on: a page without cards has 331.28 and holds
//   22 (330); the closing page with its 5 cards (floor 139) has 284.28: 15 rows (270) or 18 (270), but not
//   16 or 17 (288, 306); beside one late name 177.78: 9 (162); beside eight 131.28: 7 (126).
// So 11 people with one late: 11 > 8 beside the list, page 1 takes 10 and the closing page the 11th; 17 in
// the register without a late list: 17 rows do not fit beside the cards, page 1 takes 16; 60 in the
// register: 22, 22, then 16 more that the closing page cannot hold: 15, and the last with the cards.
const DAY_LAYOUTS = [
  ['five people', 5, 0, { daily: [[5, 4, 0]], 'daily-combined': [[5, 5, 0]] }],
  ['five people, one late', 5, 1, { daily: [[5, 4, 1]], 'daily-combined': [[5, 5, 1]] }],
  ['eleven people', 11, 0, { daily: [[11, 4, 0]], 'daily-combined': [[11, 5, 0]] }],
  ['eleven people, one late', 11, 1, { daily: [[10, 0, 0], [1, 4, 1]], 'daily-combined': [[10, 0, 0], [1, 5, 1]] }],
  ['thirteen people, one late', 13, 1, { daily: [[12, 0, 0], [1, 4, 1]], 'daily-combined': [[12, 0, 0], [1, 5, 1]] }],
  ['seventeen people', 17, 0, { daily: [[17, 4, 0]], 'daily-combined': [[16, 0, 0], [1, 5, 0]] }],
  ['seventeen people, one late', 17, 1, { daily: [[16, 0, 0], [1, 4, 1]], 'daily-combined': [[16, 0, 0], [1, 5, 1]] }],
  ['eighteen people', 18, 0, { daily: [[18, 4, 0]], 'daily-combined': [[18, 5, 0]] }],
  ['thirty people', 30, 0, { daily: [[26, 0, 0], [4, 4, 0]], 'daily-combined': [[22, 0, 0], [8, 5, 0]] }],
  ['thirty people, one late', 30, 1, { daily: [[26, 0, 0], [4, 4, 1]], 'daily-combined': [[22, 0, 0], [8, 5, 1]] }],
  ['sixty people', 60, 0, {
    daily: [[26, 0, 0], [26, 0, 0], [8, 4, 0]],
    'daily-combined': [[22, 0, 0], [22, 0, 0], [15, 0, 0], [1, 5, 0]],
  }],
  ['sixty people, one late', 60, 1, {
    daily: [[26, 0, 0], [26, 0, 0], [8, 4, 1]],
    'daily-combined': [[22, 0, 0], [22, 0, 0], [15, 0, 0], [1, 5, 1]],
  }],
  ['eight people, all late', 8, 8, { daily: [[7, 0, 0], [1, 4, 8]], 'daily-combined': [[7, 0, 0], [1, 5, 8]] }],
  ['thirty people, 25 late', 30, 25, {
    daily: [[26, 0, 0], [4, 4, 0], ['-', 0, 24], ['-', 0, 1]],
    'daily-combined': [[22, 0, 0], [8, 5, 0], ['-', 0, 24], ['-', 0, 1]],
  }],
];

test('the roster and the register fill their pages in the order of the table and close with the cards and the late list', () => {
  for (const [name, staff, late, layouts] of DAY_LAYOUTS) {
    const { state: day, choice } = lateDay(staff, late);
    for (const [kind, pages] of Object.entries(layouts)) {
      const { request } = buildReport(kind, day, choice);
      assert.deepEqual(shape(request), pages, `${kind}: ${name}`);
      assert.deepEqual(request.pages.flatMap((p) => p.rows ?? []).map((r) => r[0]),
        Array.from({ length: staff }, (_, i) => String(i + 1)), `${kind}: ${name}`);
      assert.deepEqual(request.pages.flatMap((p) => p.lateEntries ?? []),
        Array.from({ length: late }, (_, k) => ({ name: `موظفة ${k + 1}`, minutes: k + 1 })), `${kind}: ${name}`);
      assert.equal(requestProblem(request), '', `${kind}: ${name}`);
    }
  }
});

// The worker draws each page as the builder split it, or refuses it (a layout error): every row stands on
// the page of the split, found by its person's national number in that page's text, and the late list on
// the page that carries it.
test('the real PDF worker draws every row and the late list on the page that the builder gives it',
  { skip: workerMissing, concurrency: 3 }, async (t) => {
    for (const [name, staff, late, layouts] of DAY_LAYOUTS) {
      const { state: day, choice } = lateDay(staff, late);
      for (const [kind, pages] of Object.entries(layouts)) {
        await t.test(`${kind}: ${name}`, async () => {
          const { request } = buildReport(kind, day, choice);
          const result = await renderRequest(nativeDocumentBody(request, `late-${kind}`));
          assert.ok(result.ok, result.stderr);
          assert.equal(await pdfPages(result.pdf), pages.length);
          let first = 0;
          for (const [i, [rows, , entries]] of pages.entries()) {
            const text = await pdfText(result.pdf, i + 1);
            const count = rows === '-' ? 0 : rows;
            const found = Array.from({ length: staff }, (_, k) => k).filter((k) => text.includes(String(1000000000 + k)));
            assert.deepEqual(found, Array.from({ length: count }, (_, k) => first + k), `page ${i + 1}`);
            first += count;
            assert.equal(text.includes('تفصيل التأخير'), entries > 0, `page ${i + 1}`);
            // Each entry's time reads "h ساعة وm دقيقة (n د)".
            assert.equal(text.split('ساعة و').length - 1, entries, `page ${i + 1}`);
          }
        });
      }
    }
  });

test('the individual report shows the employee in its identity band and every recorded day', () => {
  const { request } = built.individual;
  const page = request.pages[0];
  assert.deepEqual(page.identity.map((c) => c.value), ['مريم خالد عبدالرحمن بن سعيد آل عامر', '1056789012', 'معلمة علوم']);
  const days = state.records.filter((r) => r.employeeId === 'emp-d4').length;
  assert.equal(request.pages.reduce((n, p) => n + p.rows.length, 0), days);
});

test('rankings and analytics carry their groups and bars from the records', () => {
  const months = buildReport('analytics', state, { from: '2026-10-01', to: '2026-11-30', by: 'month', employeeId: 'emp-b2' });
  assert.deepEqual(months.request.pages[0].analyticsBars.map((b) => [b.name, b.available]),
    [['أكتوبر 2026', false], ['نوفمبر 2026', true]]);
  assert.match(months.request.subtitle, /^هند محمد علي الزهراني • /);
  const groups = built.rankings.request.pages[0].groups;
  assert.deepEqual(groups.map((g) => g.tone), ['green', 'red', 'purple', 'gold']);
  const absent = state.records.filter((r) => r.status === 'absent');
  assert.equal(groups[1].bars.reduce((s, b) => s + Number(b.quantity), 0), absent.length);
  const bars = built.analytics.request.pages.flatMap((p) => p.analyticsBars);
  assert.equal(bars.reduce((s, b) => s + b.absent, 0), absent.length);
  assert.equal(built.analytics.request.pages[0].analyticsUnit, 'rate');
});

test('the real PDF worker renders every kind, and the PDF holds the people of the data',
  { skip: workerMissing, concurrency: 3 }, async (t) => {
    const monthly = { from: '2026-10-01', to: '2026-11-30', by: 'month', employeeId: 'emp-b2', unit: 'count' };
    const cases = [...REPORT_KINDS.map((kind) => [kind, built[kind]]),
      ['analytics by month of one employee', buildReport('analytics', state, monthly)]];
    for (const [kind, report] of cases) {
      await t.test(kind, async () => {
        const { request } = report;
        const result = await renderRequest(nativeDocumentBody(request, `test-${kind}`));
        assert.ok(result.ok, `${kind}: ${result.stderr}`);
        assert.equal(await pdfPages(result.pdf), request.pages.length);
        const text = await pdfText(result.pdf);
        if (['daily', 'daily-summary', 'daily-combined', 'monthly', 'absence-matrix'].includes(kind)) {
          assert.ok(text.includes('1056789012') || text.includes('الزهراني'), `${kind}: no employee in the PDF text`);
        }
      });
    }
  });

// The closing cards need room under the last rows; a last row too tall to share its page with them sends
// the cards to a page of their own, which must not print a table header over no rows.
test('a closing page of cards alone prints no table header; only an empty period keeps the header', () => {
  const words = (n) => Array.from({ length: n }, (_, i) => `كلمة${i}`).join(' ');
  for (const n of [20, 30, 40, 50, 60]) {
    const s = officeState();
    s.records.find((r) => r.employeeId === 'of-4' && r.date === NOTE_DAY).note = words(n);
    const { request } = buildReport('daily-summary', s, { day: NOTE_DAY });
    const last = request.pages.at(-1);
    assert.equal(last.badges.length, 6, `${n} words`);
    for (const page of request.pages) {
      assert.ok(page.rows.length > 0 || page.headers.length === 0, `${n} words: a header over no rows on page ${request.pages.indexOf(page) + 1}`);
    }
    assert.equal(request.pages.flatMap((p) => p.rows).length, 4, `${n} words`);
  }
  // The tallest of these notes does put the cards on a page of their own.
  const s = officeState();
  s.records.find((r) => r.employeeId === 'of-4' && r.date === NOTE_DAY).note = words(60);
  const { request } = buildReport('daily-summary', s, { day: NOTE_DAY });
  assert.deepEqual(request.pages.map((p) => [p.headers.length, p.rows.length, p.badges?.length ?? 0]).at(-1), [0, 0, 6]);
  const empty = buildReport('late', officeState(), { from: '2026-04-01', to: '2026-04-30' }).request.pages;
  assert.deepEqual(empty.map((p) => [p.headers.length, p.rows.length, p.sectionTitle]), [[7, 0, 'لا توجد حالات مسجلة خلال الفترة']]);
});

// A restored file can hold any text as a status, a leave or remote-work kind: a text that every object
// answers to ("toString", "constructor") is no kind's name, and never prints a function's source.
test('stored kinds named like an object\'s own properties print as unknown kinds', () => {
  for (const odd of ['toString', 'constructor', '__proto__', 'hasOwnProperty']) {
    assert.equal(statusText({ status: 'leave', leaveType: odd }), 'إجازة', odd);
    assert.equal(statusText({ status: 'remote', remote: odd }), 'عن بُعد', odd);
    assert.equal(statusText({ status: odd }), 'غير محدد', odd);
  }
  assert.equal(statusText({ status: 'leave', leaveType: 'sick' }), 'إجازة مرضية');
  assert.equal(statusText({ status: 'remote', remote: 'approved' }), 'عن بُعد معتمد');
  assert.equal(statusText({ status: 'absent' }), 'غياب');
});
