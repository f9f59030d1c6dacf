// Every report of the fixed office holds the figures worked out by hand in office-figures.md; cards that
// name a column equal its sum; lateness equals arrival minus the printed reference time.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { buildReport, nativeDocumentBody } from '../../src/reports/index.js';
import { percent } from '../../src/reports/report.js';
import { LEAVE_LABELS as REPORT_LEAVE, PERMISSION_LABELS as REPORT_PERMISSION } from '../../src/reports/records.js';
import { editRecord, parseIntervals, scheduleFor } from '../../src/state/attendance.js';
import { isLateDay, lateMinutesOf } from '../../src/state/figures.js';
import { LEAVE_LABELS as SCREEN_LEAVE, PERMISSION_LABELS as SCREEN_PERMISSION } from '../../src/ui/format.js';
import { FROM, LONG_NOTE, NOTE_DAY, OWN_SCHEDULE_DAY, TO, officeState } from './office.js';
import { pdfText, renderRequest, workerMissing } from './worker.js';
import { cutNotice } from '../../src/screens/reports.js';
import { dayCounters, permissionOptions } from '../../src/screens/attendance.js';
import { uncountedPermissionLabel } from '../../src/state/labels.js';
import { reportFile } from '../../src/reports/files.js';
import { NOT_AVAILABLE, QUALIFIED } from '../../src/nativeTexts.js';
import { unzipSync } from 'fflate';

const state = officeState();
const month = { from: FROM, to: TO };
// February (no record) and March, month by month, for the whole staff.
const BY_MONTH = { from: '2026-02-01', to: TO, by: 'month', unit: 'rate' };
const NO_RECORDS = 'لا توجد حالات مسجلة خلال الفترة';

function build(kind, choice, s = state) {
  return buildReport(kind, s, choice).request;
}

const rowsOf = (request) => request.pages.flatMap((p) => p.rows ?? []);
const cardsOf = (request) => request.pages.flatMap((p) => p.badges ?? []).map((c) => [c.title, c.value, c.note]);
const column = (request, header) => rowsOf(request).map((r) => r[request.pages[0].headers.indexOf(header)]);
const minutes = (clock) => Number(clock.slice(0, 2)) * 60 + Number(clock.slice(3, 5));

const A = 'أمل سعيد الحربي';
const B = 'بشرى ناصر العمري';
const J = 'جود فهد القرني';
const D = 'دانة علي الشمري';
const STAFF_NAME = { 'of-1': A, 'of-2': B, 'of-3': J, 'of-4': D };

test('every report kind holds the hand-made figures of the office', async (t) => {
  const cases = [
    ['monthly', month, (r) => {
      assert.deepEqual(rowsOf(r), [
        ['1', A, '9', '0', '0', '1 • إجازة سنوية: 1'],
        ['2', B, '7', '0', '1', '1 • إجازة مرضية: 1'],
        ['3', J, '10', '0', '0', '0'],
        ['4', D, '8', '1', '0', '0'],
      ]);
      assert.deepEqual(cardsOf(r).map((c) => c.slice(0, 2)),
        [['أيام العمل', '10'], ['الحضور الفعلي', '34'], ['أيام الغياب', '2'], ['مدة التأخير', '01:02']]);
    }],
    ['late', month, (r) => assert.deepEqual(rowsOf(r), [
      [A, 'معلمة', '01/03/2026', '07:18', '06:50', '28', '00:28'],
      [J, 'إدارية', '08/03/2026', '06:52', '06:50', '2', '00:02'],
      [B, 'معلمة', '09/03/2026', '—', '06:50', '—', '—'],
      [A, 'معلمة', '11/03/2026', '07:25', '07:20', '5', '00:05'],
      [J, 'إدارية', '11/03/2026', '07:35', '07:20', '15', '00:15'],
      [J, 'إدارية', '12/03/2026', '07:02', '06:50', '12', '00:12'],
    ])],
    ['permission-monthly', month, (r) => {
      assert.deepEqual(rowsOf(r), [['1', J, 'إدارية', '1', '1', '03', '09', '01:30', '01:00', '2']]);
      assert.deepEqual(cardsOf(r).map((c) => c.slice(0, 2)), [['الاستئذانات الشخصية', '1'],
        ['مدة الاستئذانات الشخصية', '01:30'], ['الاستئذانات الرسمية', '1'], ['إجمالي الاستئذانات', '2']]);
      assert.match(r.pages[0].sectionTitle, /طبي: 1/);
    }],
    ['remote-leave', month, (r) => assert.deepEqual(rowsOf(r), [
      [A, '9', '0', '0', '1', 'إجازة سنوية'],
      [B, '7', '0', '1', '1', 'إجازة مرضية'],
      [D, '8', '1', '0', '0', '—'],
    ])],
    ['absence-matrix', month, (r) => {
      const rows = rowsOf(r);
      const headers = r.pages[0].headers;
      const mark = (i, day) => rows[i][headers.indexOf(day)];
      assert.deepEqual(rows.map((row) => [row[1], row[row.length - 1]]), [[A, '0'], [B, '1'], [J, '0'], [D, '1']]);
      assert.deepEqual([mark(0, '05/03'), mark(1, '02/03'), mark(1, '08/03'), mark(2, '03/03'), mark(3, '04/03'),
        mark(3, '10/03'), mark(3, '12/03'), mark(0, '06/03'), mark(0, '13/03')], ['إ', 'غ', 'ب', 'س', 'ب', 'س', 'غ', '', '']);
    }],
    ['daily', { day: OWN_SCHEDULE_DAY }, (r) => {
      assert.deepEqual(rowsOf(r).map((row) => [row[1], row[4], row[6], row[9]]),
        [[A, '07:25', '00:05', 'تأخير'], [B, '07:10', '—', 'حضور'], [J, '07:35', '00:15', 'تأخير'], [D, '07:00', '—', 'حضور']]);
      assert.deepEqual(cardsOf(r).map((c) => c.slice(0, 2)), [['الحضور', '4'], ['التأخير', '2'], ['الغياب', '0'], ['الاستئذان', '0']]);
      assert.equal(cardsOf(r)[0][2], 'من 4');
      assert.deepEqual(r.pages.flatMap((p) => p.lateEntries ?? []), [{ name: A, minutes: 5 }, { name: J, minutes: 15 }]);
    }],
    ['daily-summary', { day: NOTE_DAY }, (r) => {
      assert.deepEqual(rowsOf(r).map((row) => row.slice(1, 7).concat(row[8] === LONG_NOTE ? 'the whole note' : row[8])), [
        [A, 'معلمة', 'حضور', '06:45', '13:30', '0', 'the whole note'],
        [B, 'معلمة', 'إجازة مرضية', '—', '—', '0', '—'],
        [J, 'إدارية', 'تأخير', '07:02', '13:30', '12', '—'],
        [D, 'مرشدة', 'غياب', '—', '—', '0', '—'],
      ]);
      assert.deepEqual(cardsOf(r).map((c) => c.slice(0, 2)), [['الحضور', '2'], ['التأخير', '1'], ['الغياب', '1'],
        ['الاستئذان', '0'], ['الإجازات', '1'], ['الحضور عن بُعد', '0']]);
    }],
    ['daily-summary', { day: '2026-03-09' }, (r) => {
      assert.deepEqual(rowsOf(r).map((row) => row.slice(1, 7)), [
        [A, 'معلمة', 'حضور', '06:45', '13:30', '0'],
        [B, 'معلمة', 'تأخير', '—', '13:30', '—'],
        [J, 'إدارية', 'استئذان رسمي', '06:45', '13:30', '0'],
        [D, 'مرشدة', 'حضور', '06:45', '13:30', '0'],
      ]);
      assert.deepEqual(cardsOf(r).map((c) => c.slice(0, 2)), [['الحضور', '4'], ['التأخير', '1'], ['الغياب', '0'],
        ['الاستئذان', '1'], ['الإجازات', '0'], ['الحضور عن بُعد', '0']]);
    }],
    ['daily', { day: '2026-03-09' }, (r) => {
      assert.deepEqual(rowsOf(r)[1].slice(4, 7).concat(rowsOf(r)[1][9]), ['—', '13:30', '—', 'تأخير']);
      assert.equal(cardsOf(r)[1][1], '1');
      assert.deepEqual(r.pages.flatMap((p) => p.lateEntries ?? []), []);
    }],
    ['daily-combined', { day: '2026-03-10' }, (r) => {
      assert.deepEqual(rowsOf(r)[3].slice(5), ['—', '01:00', '—', 'استئذان طبي']);
      assert.deepEqual(cardsOf(r).map((c) => c.slice(0, 2)),
        [['الحضور', '4'], ['التأخير', '0'], ['الغياب', '0'], ['الاستئذان', '0'], ['الإجازات', '0']]);
    }],
    ['individual', { employeeId: 'of-3', ...month }, (r) => {
      assert.equal(rowsOf(r).length, 10);
      assert.deepEqual(cardsOf(r), [['أيام الحضور', '10', 'من 10 أيام مسجلة'], ['التأخير', '3', '00:29'], ['الغياب', '0', 'يوم'],
        ['الاستئذان', '2', '02:30'], ['الإجازات', '0', 'يوم'], ['الحضور عن بُعد', '0', 'يوم']]);
    }],
    ['individual', { employeeId: 'of-2', ...month }, (r) => {
      assert.deepEqual(rowsOf(r).find((row) => row[2] === '09/03/2026').slice(3), ['—', '13:30', '—', '—', 'تأخير']);
      assert.deepEqual(cardsOf(r), [['أيام الحضور', '7', 'من 10 أيام مسجلة'], ['التأخير', '1', '00:00'], ['الغياب', '1', 'يوم'],
        ['الاستئذان', '0', '00:00'], ['الإجازات', '1', 'يوم'], ['الحضور عن بُعد', '1', 'يوم']]);
    }],
    ['employee-events', { employeeId: 'of-2', ...month }, (r) => {
      assert.deepEqual(rowsOf(r).map((row) => [row[2], row[7]]), [['02/03/2026', 'غياب'], ['08/03/2026', 'عن بُعد بانتظار الإثبات'],
        ['09/03/2026', 'تأخير'], ['12/03/2026', 'إجازة مرضية']]);
      assert.deepEqual(cardsOf(r), [['التأخير', '1', '00:00'], ['الغياب', '1', 'يوم'], ['الاستئذان', '0', '00:00'],
        ['الإجازات', '1', 'يوم']]);
    }],
    ['employee-events', { employeeId: 'of-3', ...month }, (r) => {
      assert.deepEqual(rowsOf(r).map((row) => row[2]), ['03/03/2026', '08/03/2026', '09/03/2026', '11/03/2026', '12/03/2026']);
      assert.deepEqual(cardsOf(r), [['التأخير', '3', '00:29'], ['الغياب', '0', 'يوم'], ['الاستئذان', '2', '02:30'],
        ['الإجازات', '0', 'يوم']]);
    }],
    ['rankings', month, (r) => {
      const groups = r.pages[0].groups;
      assert.deepEqual(groups.map((g) => [g.total, g.totalLabel, g.bars.map((b) => [b.name, b.quantity, b.period])]), [
        ['0', 'عدد الموظفين', []],
        ['2', 'عدد الموظفين', [[B, '1', '10 من 10'], [D, '1', '10 من 10']]],
        ['2', 'عدد الموظفين', [[A, '00:33', '10 من 10'], [J, '00:29', '10 من 10']]],
        ['1', 'عدد الموظفين', [[J, '1', '10 من 10']]],
      ]);
    }],
    ['analytics', { ...month, unit: 'count' }, (r) => {
      assert.deepEqual(cardsOf(r), [['الأيام المسجلة', '40', 'أيام العمل: 10'], ['الحضور', '34', '85%'], ['الغياب', '2', '5%'],
        ['الاستئذان الشخصي', '1', '2.5%']]);
      assert.deepEqual(r.pages[0].analyticsBars.map((b) => [b.name, b.present, b.absent, b.permission, b.workdays]),
        [[A, 9, 0, 0, 10], [B, 7, 1, 0, 10], [J, 10, 0, 1, 10], [D, 8, 1, 0, 10]]);
    }],
    ['analytics', BY_MONTH, (r) => {
      assert.deepEqual(cardsOf(r), [['الأيام المسجلة', '40', 'أيام العمل: 10'], ['الحضور', '34', '85%'], ['الغياب', '2', '5%'],
        ['الاستئذان الشخصي', '1', '2.5%']]);
      assert.deepEqual(r.pages[0].analyticsBars.map((b) => [b.name, b.present, b.absent, b.permission, b.workdays, b.available]),
        [['فبراير 2026', 0, 0, 0, 0, false], ['مارس 2026', 34, 2, 1, 40, true]]);
      assert.deepEqual(rowsOf(r), [['فبراير 2026', '0', '0'], ['مارس 2026', '34', '2']]);
    }],
    ['import-audit', {}, (r) => assert.deepEqual(rowsOf(r),
      [['09/03/2026', 'جهاز البصمة مارس.csv', '0', '3', '3', '0', '0', '0']])],
    ['search', { query: 'غياب', records: [{ employeeId: 'of-2', date: '2026-03-02' }, { employeeId: 'of-4', date: '2026-03-12' }] },
      (r) => assert.deepEqual(rowsOf(r).map((row) => [row[1], row[3], row[8]]),
        [[B, '02/03/2026', 'غياب'], [D, '12/03/2026', 'غياب']])],
  ];
  for (const [kind, choice, check] of cases) {
    await t.test(`${kind} ${JSON.stringify(choice)}`, () => {
      const request = build(kind, choice);
      assert.equal(request.kind, kind);
      check(request);
    });
  }
});

// A late day is what the person recorded as late, or an arrival after the assembly start; without an arrival
// its minutes are unknown and print "—". The daily grid's counter and every report count by this one rule.
test('a late day keeps its word in every report, with "—" where its minutes are unknown', () => {
  const schedule = scheduleFor(state, '2026-03-02');
  const day = (fields) => ({ employeeId: 'of-1', date: '2026-03-02', departure: '13:30', ...fields });
  // record, late day, minutes summed, status printed, minutes printed in the late report
  const cases = [
    ['recorded late in the grid without a time', day({ status: 'late', lateMinutes: 0 }), true, 0, 'تأخير', '—'],
    ['an older late record without an arrival', day({ status: 'late', lateMinutes: 25 }), true, 0, 'تأخير', '—'],
    ['late with an empty arrival', day({ status: 'late', arrival: '' }), true, 0, 'تأخير', '—'],
    ['late with an arrival that is no time', day({ status: 'late', arrival: '99:99' }), true, 0, 'تأخير', '—'],
    ['late, arrived after the assembly', day({ status: 'late', arrival: '07:02' }), true, 12, 'تأخير', '12'],
    ['present, arrived after the assembly', day({ status: 'present', arrival: '07:02' }), true, 12, 'تأخير', '12'],
    ['late, arrived by the assembly', day({ status: 'late', arrival: '06:50' }), false, 0, 'حضور', null],
    ['present without an arrival', day({ status: 'present' }), false, 0, 'حضور', null],
    ['a permission that began after the assembly', day({ status: 'permission', arrival: '09:00',
      permission: { type: 'personal', intervals: [] } }), false, 0, 'استئذان شخصي', null],
  ];
  for (const [name, record, lateDay, minutes, status, printed] of cases) {
    assert.equal(isLateDay(record, schedule), lateDay, name);
    assert.equal(lateMinutesOf(record, schedule), minutes, name);
    const s = officeState();
    s.records = s.records.filter((r) => !(r.employeeId === 'of-1' && r.date === record.date)).concat(record);
    const summary = rowsOf(build('daily-summary', { day: record.date }, s))[0];
    assert.equal(summary[3], status, name);
    assert.equal(summary[6], printed ?? String(minutes), name);
    const late = rowsOf(build('late', { from: record.date, to: record.date }, s));
    assert.deepEqual(late.map((row) => [row[3], row[5]]), lateDay ? [[printed === '—' ? '—' : record.arrival, printed]] : [], name);
  }
});

// The comparison prints, on every row, the recorded days that its rate divides by (a row without one has no
// rate: «غير متاح»), and the first card prints their sum, the base of every card's rate; the chart's bars and
// totals line divide by the same.
test('every comparison row and card is recomputable from what it prints, by employee and by month', () => {
  const cases = [
    ['by employee', { ...month, unit: 'count' }, [[A, 10, 9, 0, 0, '90%'], [B, 10, 7, 1, 0, '70%'], [J, 10, 10, 0, 1, '100%'],
      [D, 10, 8, 1, 0, '80%']]],
    ['by month, the whole staff', BY_MONTH, [['فبراير 2026', 0, 0, 0, 0, NOT_AVAILABLE], ['مارس 2026', 40, 34, 2, 1, '85%']]],
    ['by month, one employee', { ...month, by: 'month', employeeId: 'of-2', unit: 'rate' }, [['مارس 2026', 10, 7, 1, 0, '70%']]],
  ];
  for (const [name, choice, expected] of cases) {
    const { request, tables } = buildReport('analytics', state, choice);
    const [comparison] = tables;
    assert.deepEqual(comparison.headers.slice(1), ['الأيام المسجلة', 'الحضور', 'الغياب', 'الاستئذان الشخصي', 'نسبة الحضور'], name);
    assert.deepEqual(comparison.rows, expected, name);
    for (const [, recorded, present, , , rate] of comparison.rows) {
      assert.equal(rate, recorded > 0 ? percent(present, recorded) : NOT_AVAILABLE, name);
    }
    const bars = request.pages.flatMap((p) => p.analyticsBars);
    assert.deepEqual(bars.map((b) => [b.workdays, b.present]), comparison.rows.map((row) => [row[1], row[2]]), `${name}: the bars`);
    const [base, ...rest] = cardsOf(request);
    assert.equal(Number(base[1]), comparison.rows.reduce((n, row) => n + row[1], 0), `${name}: the first card is the column's sum`);
    for (const [title, value, note] of rest) assert.equal(note, percent(Number(value), Number(base[1])), `${name}: ${title}`);
  }
});

// The first school week with جود's Thursday and دانة's Wednesday and Thursday never entered: the school
// worked 5 days (1–5 March), أمل and بشرى have 5 recorded days each, جود 4 and دانة 3.
const FIRST_WEEK = { from: '2026-03-01', to: '2026-03-05' };
function officeStateWithDaysMissing() {
  const s = officeState();
  const missing = new Set(['of-3 2026-03-05', 'of-4 2026-03-04', 'of-4 2026-03-05']);
  s.records = s.records.filter((r) => !missing.has(`${r.employeeId} ${r.date}`));
  return s;
}

// Every figure a report prints under the words "أيام العمل": a card of that title, a card note
// "أيام العمل: n", a table column, and the rankings panels' column, which the renderer itself captions
// "أيام العمل" over each bar's `period` ("<recorded> من <work days>": the school's work days are its end).
function workdayFigures({ request, tables }) {
  const figures = [];
  const columnOf = (headers, rows) => {
    const at = (headers ?? []).indexOf('أيام العمل');
    if (at >= 0) figures.push(...rows.map((row) => String(row[at])));
  };
  for (const page of request.pages) {
    for (const c of page.badges ?? []) {
      if (c.title === 'أيام العمل') figures.push(c.value);
      const note = /^أيام العمل: (.*)$/.exec(c.note);
      if (note) figures.push(note[1]);
    }
    columnOf(page.headers, page.rows ?? []);
    for (const group of page.groups ?? []) figures.push(...group.bars.map((b) => b.period.replace(/^\d+ من /, '')));
  }
  for (const t of tables) columnOf(t.headers, t.rows);
  return figures;
}

test('"أيام العمل" is the school\'s work days in every report; a person\'s own days are "الأيام المسجلة"', async (t) => {
  const s = officeStateWithDaysMissing();
  const staff = ['of-1', 'of-2', 'of-3', 'of-4'];
  const cases = [
    ...['daily', 'daily-summary', 'daily-combined'].map((kind) => [kind, { day: '2026-03-03' }]),
    ...['individual', 'employee-events'].map((kind) => [kind, { employeeId: 'of-3', ...FIRST_WEEK }]),
    ...['monthly', 'permission-monthly', 'absence-matrix', 'late', 'remote-leave', 'rankings', 'import-audit']
      .map((kind) => [kind, FIRST_WEEK]),
    ['analytics', { ...FIRST_WEEK, unit: 'count', employeeIds: staff }],
    ['analytics', { ...FIRST_WEEK, unit: 'count', employeeIds: ['of-3', 'of-4'] }],
    ['analytics', { ...FIRST_WEEK, unit: 'rate', by: 'month' }],
    ['analytics', { ...FIRST_WEEK, unit: 'rate', by: 'month', employeeId: 'of-4' }],
    ['search', { query: 'غياب', records: [{ employeeId: 'of-2', date: '2026-03-02' }] }],
  ];
  const printing = [];
  for (const [kind, choice] of cases) {
    await t.test(`${kind} ${JSON.stringify(choice)}`, () => {
      const figures = workdayFigures(buildReport(kind, s, choice));
      for (const figure of figures) assert.equal(figure, '5', kind);
      if (figures.length) printing.push(kind);
    });
  }
  assert.deepEqual([...new Set(printing)], ['monthly', 'rankings', 'analytics']);

  // The rankings' spreadsheet names what its column counts: each person's recorded days.
  const rankings = buildReport('rankings', s, FIRST_WEEK);
  const [sheet] = rankings.tables;
  assert.deepEqual(sheet.headers, ['المجموعة', 'م', 'الاسم', 'المسمى', 'الأيام المسجلة', 'القيمة', 'النسبة']);
  // Where a panel of the PDF prints «مستوفية» across its ratio and quantity, the files print it as their value,
  // with no ratio beside it.
  assert.deepEqual(sheet.rows.map((row) => [row[2], row[4], row[5], row[6]]),
    [[D, 3, QUALIFIED, ''], [B, 5, 1, '20%'], [A, 5, '00:28', '20%'], [J, 4, 1, '25%']]);
  const csv = new TextDecoder().decode(reportFile(rankings, 'csv').bytes).split('\r\n');
  assert.equal(csv.find((line) => line.includes(D)), `أفضل 8 من حيث الانضباط,1,${D},مرشدة,3,${QUALIFIED},`);
  assert.deepEqual(rankings.request.pages[0].groups.map((g) => g.bars.map((b) => [b.name, b.period, b.percent])),
    [[[D, '3 من 5', '100%']], [[B, '5 من 5', '20%']], [[A, '5 من 5', '20%']], [[J, '4 من 5', '25%']]]);
  const comparison = buildReport('analytics', s, { ...FIRST_WEEK, unit: 'count', employeeIds: staff });
  assert.deepEqual(cardsOf(comparison.request)[0], ['الأيام المسجلة', '17', 'أيام العمل: 5']);
  assert.deepEqual(comparison.tables[0].rows.map((row) => row[1]), [5, 5, 4, 3]);
  // دانة alone, month by month: her 3 recorded days of the school's 5.
  const hers = buildReport('analytics', s, { ...FIRST_WEEK, unit: 'rate', by: 'month', employeeId: 'of-4' });
  assert.deepEqual(cardsOf(hers.request)[0], ['الأيام المسجلة', '3', 'أيام العمل: 5']);
  assert.deepEqual(hers.tables[0].rows, [['مارس 2026', 3, 3, 0, 0, '100%']]);
  // A person's count of days says that it counts that person's recorded days.
  for (const [id, attended, note] of [['of-3', '4', 'من 4 أيام مسجلة'], ['of-4', '3', 'من 3 أيام مسجلة']]) {
    const individual = buildReport('individual', s, { employeeId: id, ...FIRST_WEEK });
    assert.deepEqual(cardsOf(individual.request)[0], ['أيام الحضور', attended, note], id);
  }
});

// Cards and the column whose sum each one states; durations are summed as clock times.
const CARD_COLUMNS = [
  ['monthly', month, [['الحضور الفعلي', 'الحضور الفعلي']]],
  ['permission-monthly', month, [['الاستئذانات الشخصية', 'شخصي'], ['الاستئذانات الرسمية', 'رسمي'],
    ['مدة الاستئذانات الشخصية', 'مدة الشخصية'], ['إجمالي الاستئذانات', 'مجموع الاستئذانات']]],
];

test('a card that names a column equals the sum of that column', () => {
  for (const s of [state, officeStateWithMorePermissions()]) {
    for (const [kind, choice, pairs] of CARD_COLUMNS) {
      const request = build(kind, choice, s);
      const cards = Object.fromEntries(cardsOf(request).map(([title, value]) => [title, value]));
      for (const [title, header] of pairs) {
        const cells = column(request, header);
        const clock = cards[title].includes(':');
        const sum = cells.reduce((n, c) => n + (clock ? minutes(c) : Number(c)), 0);
        assert.equal(clock ? minutes(cards[title]) : Number(cards[title]), sum, `${kind}: ${title}`);
      }
      if (kind === 'permission-monthly') {
        for (const row of rowsOf(request)) assert.equal(Number(row[9]), Number(row[3]) + Number(row[4]), row[1]);
      }
    }
  }
});

// The office with a medical and an official permission added for بشرى, so that the sheet has two rows.
function officeStateWithMorePermissions() {
  const s = officeState();
  const permit = (date, type) => ({ employeeId: 'of-2', date, status: 'permission', arrival: '06:45', lateMinutes: 0,
    permission: { type, intervals: [{ from: '10:00', to: '10:45' }] } });
  s.records = s.records.filter((r) => !(r.employeeId === 'of-2' && ['2026-03-03', '2026-03-04'].includes(r.date)))
    .concat([permit('2026-03-03', 'medical'), permit('2026-03-04', 'official')]);
  return s;
}

test('lateness equals the arrival minus the printed assembly start, the day\'s own schedule where it has one', () => {
  const late = build('late', month);
  for (const row of rowsOf(late).filter(([, , , arrival]) => arrival !== '—')) {
    const [, , date, arrival, reference, counted, clock] = row;
    assert.equal(Number(counted), minutes(arrival) - minutes(reference), row.join(' '));
    assert.equal(minutes(clock), Number(counted));
    const day = `${date.slice(6)}-${date.slice(3, 5)}-${date.slice(0, 2)}`;
    assert.equal(reference, scheduleFor(state, day).assembly);
  }
  assert.deepEqual([...new Set(column(late, 'بداية الطابور'))], ['06:50', '07:20']);
  // The daily grid keeps the same rule when a time is typed: 07:18 on a default day is 28 minutes late.
  const typed = editRecord({ employeeId: 'of-1', date: '2026-03-02', status: 'present' }, 'arrival', '07:18', scheduleFor(state, '2026-03-02'));
  assert.deepEqual([typed.status, typed.lateMinutes], ['late', 28]);
  const ownDay = editRecord(typed, 'arrival', '07:18', scheduleFor(state, OWN_SCHEDULE_DAY));
  assert.deepEqual([ownDay.status, ownDay.lateMinutes], ['present', 0]);
});

test('a long note prints whole, and a note no page can hold is cut only with the person named', () => {
  const summary = buildReport('daily-summary', state, { day: NOTE_DAY });
  assert.equal(rowsOf(summary.request)[0][8], LONG_NOTE);
  assert.ok(!rowsOf(summary.request).flat().some((cell) => cell.includes('…')));
  assert.deepEqual(summary.cuts, []);
  const huge = officeState();
  const note = Array.from({ length: 160 }, (_, i) => `كلمة${i}`).join(' ');
  huge.records.find((r) => r.employeeId === 'of-3' && r.date === NOTE_DAY).note = note;
  const cut = buildReport('daily-summary', huge, { day: NOTE_DAY });
  assert.deepEqual(cut.cuts, [{ name: J, date: NOTE_DAY }]);
  const printed = rowsOf(cut.request)[2][8];
  assert.ok(printed.endsWith(' …') && note.startsWith(printed.slice(0, -2)), printed);
  assert.equal(cut.tables[0].rows[2][8], note, 'the spreadsheet keeps the whole note');
  assert.equal(rowsOf(cut.request)[0][8], LONG_NOTE);
});

test('the people whose note the page cuts are named, day and all, in the text asked before the PDF export', () => {
  const withNotes = (notes) => {
    const s = officeState();
    for (const [id, note] of Object.entries(notes)) s.records.find((r) => r.employeeId === id && r.date === NOTE_DAY).note = note;
    return buildReport('daily-summary', s, { day: NOTE_DAY });
  };
  const words = Array.from({ length: 160 }, (_, i) => `كلمة${i}`).join(' ');
  // Within the note's bound, but one word wider than the column: a pasted link.
  const link = `انظر الرابط https://school.example.org/reports/${'a1b2c3d4'.repeat(25)}`;
  const cases = [
    ['whole notes, and one of blanks only', { 'of-3': 'مراجعة مستشفى', 'of-4': ' \n ' }, []],
    ['a note of whole words past what a page holds', { 'of-3': words }, [J]],
    ['a link wider than the column', { 'of-4': link }, [D]],
    ['two on the day, in the order of their rows', { 'of-4': link, 'of-2': words }, [B, D]],
  ];
  for (const [name, notes, cut] of cases) {
    const built = withNotes(notes);
    assert.deepEqual(built.cuts, cut.map((who) => ({ name: who, date: NOTE_DAY })), name);
    const rows = rowsOf(built.request);
    for (const who of cut) {
      const note = notes[Object.keys(notes).find((id) => STAFF_NAME[id] === who)];
      const printed = rows.find((row) => row[1] === who)[8];
      assert.ok(printed.endsWith('…') && printed !== note, `${name}: ${printed}`);
      assert.equal(built.tables[0].rows.find((row) => row[1] === who)[8], note, `${name}: the spreadsheet keeps it whole`);
    }
    if (cut.length === 0) continue;
    const text = cutNotice(built.cuts);
    for (const who of cut) assert.ok(text.includes(`${who} (${NOTE_DAY})`), `${name}: ${text}`);
    assert.ok(text.includes('«الحضور اليومي»') && text.includes('Excel أو CSV'), 'where the whole text is read');
    assert.ok(text.endsWith('متابعة التصدير؟'));
  }
});

test('a permission kind the reports do not count is never filed under another kind, and the grid gives none anew', () => {
  const sheet = build('permission-monthly', month);
  assert.deepEqual(column(sheet, 'رسمي'), ['1']);
  assert.ok(!column(sheet, 'اسم الموظفـ/ـة').includes(D));
  assert.equal(build('daily-combined', { day: '2026-03-10' }).pages[0].rows[3][8], 'استئذان طبي');
  const stored = state.records.find((r) => r.employeeId === 'of-4' && r.date === '2026-03-10');
  const schedule = scheduleFor(state, stored.date);
  assert.throws(() => editRecord({ ...stored, permission: { type: 'personal', intervals: [] } }, 'permissionType', 'medical', schedule),
    /شخصيًا أو رسميًا/);
  assert.equal(editRecord(stored, 'intervals', '08:00-09:30', schedule).permission.type, 'medical');
  assert.equal(editRecord(stored, 'permissionType', 'official', schedule).permission.type, 'official');
});

// A minute of permission is counted once. The grid refuses intervals that share a minute, naming both; a
// stored record that holds such intervals (from a restored copy or an older version) counts each minute
// once: جود's personal permission of 03/03 stored as 09:00–10:30 twice and 10:00–10:30 covers 09:00–10:30,
// 90 minutes, as it did stored once; with her official hour of 09/03 her month holds 150 minutes (02:30).
test('a minute of permission counts once: overlaps are refused where typed, and stored ones count each minute once', async (t) => {
  const cases = [
    // typed, the two intervals named (null: taken)
    ['08:00-09:00، 08:00-09:00', ['08:00-09:00', '08:00-09:00']],
    ['08:00-10:00، 09:00-09:30', ['08:00-10:00', '09:00-09:30']],
    ['10:00-11:00، 08:00-09:00، 08:30-08:45', ['08:00-09:00', '08:30-08:45']],
    ['08:00-09:00، 09:00-10:00', null],
    ['09:00-10:00، 08:00-09:00', null],
  ];
  for (const [typed, named] of cases) {
    if (!named) { assert.equal(parseIntervals(typed).length, 2, typed); continue; }
    const isolated = named.map((i) => '\u2066' + i + '\u2069');
    assert.throws(() => parseIntervals(typed), { message: `تتداخل فترتا الاستئذان ${isolated[0]} و${isolated[1]}؛ اكتب كل وقت من الاستئذان في فترة واحدة.` }, typed);
  }
  const stored = state.records.find((r) => r.employeeId === 'of-3' && r.date === '2026-03-03');
  assert.throws(() => editRecord(stored, 'intervals', '09:00-10:30، 10:00-10:30', scheduleFor(state, stored.date)), /تتداخل/);

  const twice = officeState();
  const intervals = [{ from: '09:00', to: '10:30' }, { from: '09:00', to: '10:30' }, { from: '10:00', to: '10:30' }];
  twice.records = twice.records.map((r) => (r.employeeId !== 'of-3' || r.date !== '2026-03-03' ? r
    : { ...r, permission: { type: 'personal', intervals } }));
  const jood = { employeeId: 'of-3', ...month };
  const reports = [
    ['daily-summary', { day: '2026-03-03' }, (r) => rowsOf(r).flat().filter((c) => String(c).startsWith('شخصي ')), ['شخصي 01:30']],
    ['permission-monthly', month, (r) => column(r, 'مدة الشخصية'), ['01:30']],
    ['individual', jood, (r) => cardsOf(r).find(([title]) => title === 'الاستئذان').slice(1), ['2', '02:30']],
    ['employee-events', jood, (r) => rowsOf(r).flat().filter((c) => String(c).startsWith('شخصي ')), ['شخصي 01:30']],
  ];
  for (const [kind, choice, figure, expected] of reports) {
    await t.test(kind, () => {
      assert.deepEqual(figure(build(kind, choice, twice)), expected);
      assert.deepEqual(figure(build(kind, choice)), expected, 'as with the interval stored once');
    });
  }
});

// دانة's medical permission of 10/03 is of a kind no report counts: the grid's counter line and every card
// of permissions leave it out, and each names it apart, the counter line as the grid's kind list does.
test('a permission kind the reports do not count is left out of every count, on the screen and in print', async (t) => {
  const day = '2026-03-10';
  const counters = dayCounters(state.records.filter((r) => r.date === day), scheduleFor(state, day));
  assert.deepEqual(counters, [['الحضور', 4], ['التأخير', 0], ['الغياب', 0], ['الاستئذان', 0], ['الإجازات', 0],
    ['الحضور عن بُعد', 0], ['طبي (لا يُحتسب في كشف الاستئذانات)', 1]]);
  assert.equal(uncountedPermissionLabel('medical'), counters[6][0], 'named as the grid names the kind');
  const apart = 'استئذان من نوع لا تحتسبه التقارير (طبي: 1) لا يدخل في عدد الاستئذان';
  const cases = [
    ['daily', { day }], ['daily-summary', { day }], ['daily-combined', { day }],
    ['individual', { employeeId: 'of-4', ...month }], ['employee-events', { employeeId: 'of-4', ...month }],
  ];
  for (const [kind, choice] of cases) {
    await t.test(kind, () => {
      const request = build(kind, choice);
      assert.equal(cardsOf(request).find(([title]) => title === 'الاستئذان')[1], '0');
      assert.ok(request.pages.every((p) => p.sectionTitle === apart), JSON.stringify(request.pages.map((p) => p.sectionTitle)));
    });
  }
  assert.equal(cardsOf(build('individual', { employeeId: 'of-4', ...month })).find(([title]) => title === 'الاستئذان')[2], '00:00');
  assert.ok(build('daily', { day: '2026-03-09' }).pages.every((p) => p.sectionTitle === undefined), 'a day without one says nothing');
});

// The office with permission types that no version of the page gives, as a restored file can hold them:
// أمل's 09/03 of an empty type and her 10/03 "إذن خاص", بشرى's 10/03 "toString" (a name every object
// answers to); دانة's medical permission of 10/03 stays.
function officeStateWithUnknownPermissions() {
  const s = officeState();
  const types = { 'of-1 2026-03-09': '', 'of-1 2026-03-10': 'إذن خاص', 'of-2 2026-03-10': 'toString' };
  s.records = s.records.map((r) => {
    const type = types[`${r.employeeId} ${r.date}`];
    return type === undefined ? r : { ...r, status: 'permission', permission: { type, intervals: [{ from: '10:00', to: '11:00' }] } };
  });
  return s;
}

test('permission types the reports do not know are counted together under one "غير محدد", on the screen and in print', async (t) => {
  const s = officeStateWithUnknownPermissions();
  const day = '2026-03-10';
  const apart = (list) => `استئذان من نوع لا تحتسبه التقارير (${list}) لا يدخل في عدد الاستئذان`;
  const counters = dayCounters(s.records.filter((r) => r.date === day), scheduleFor(s, day));
  assert.deepEqual(counters.slice(3), [['الاستئذان', 0], ['الإجازات', 0], ['الحضور عن بُعد', 0],
    ['غير محدد (لا يُحتسب في كشف الاستئذانات)', 2], ['طبي (لا يُحتسب في كشف الاستئذانات)', 1]]);
  // The grid's kind list names a stored type as its counter line does, whatever the text.
  const named = [['medical', 'طبي'], ['إذن خاص', 'غير محدد'], ['', 'غير محدد'], ['toString', 'غير محدد'],
    ['__proto__', 'غير محدد'], [undefined, 'غير محدد'], ['personal', 'شخصي']];
  const offered = [['personal', 'شخصي'], ['official', 'رسمي']];
  for (const [kind, name] of named) {
    assert.equal(uncountedPermissionLabel(kind), `${name} (لا يُحتسب في كشف الاستئذانات)`, String(kind));
    const own = kind === 'personal' ? [] : [[kind ?? '', uncountedPermissionLabel(kind)]];
    assert.deepEqual(permissionOptions(kind), [...offered, ...own], String(kind));
  }
  const cases = [
    ['daily', { day }, apart('غير محدد: 2، طبي: 1')],
    ['daily-summary', { day }, apart('غير محدد: 2، طبي: 1')],
    ['daily-combined', { day }, apart('غير محدد: 2، طبي: 1')],
    ['individual', { employeeId: 'of-1', ...month }, apart('غير محدد: 2')],
    ['employee-events', { employeeId: 'of-1', ...month }, apart('غير محدد: 2')],
    ['permission-monthly', month,
      'استئذانات من نوع لا يحتسبه هذا الكشف (غير محدد: 3، طبي: 1) تظهر في التقارير اليومية والفردية'],
  ];
  for (const [kind, choice, caption] of cases) {
    await t.test(kind, () => {
      const report = buildReport(kind, s, choice);
      assert.ok(report.request.pages.every((p) => p.sectionTitle === caption), JSON.stringify(report.request.pages.map((p) => p.sectionTitle)));
      for (const c of cardsOf(report.request).filter(([title]) => title === 'الاستئذان')) assert.equal(c[1], '0', kind);
      // What the PDF rows and the XLSX and CSV files print never shows a stored type's raw text.
      const csv = new TextDecoder().decode(reportFile(report, 'csv').bytes);
      const xlsx = unzipSync(reportFile(report, 'xlsx').bytes);
      const sheets = Object.values(xlsx).map((bytes) => new TextDecoder().decode(bytes)).join('');
      for (const text of [JSON.stringify(report.request), csv, sheets]) {
        for (const raw of ['إذن خاص', 'toString', 'function', '[object']) assert.ok(!text.includes(raw), `${kind}: ${raw}`);
      }
    });
  }
});

// An unknown kind stays what it was stored as when only the permission's times are edited: the day still
// counts no permission, and the individual report's rows name the kind as the grid and the counters do.
test('editing a permission\'s times keeps its stored kind, and the rows name an unknown kind "غير محدد"', () => {
  const s = officeStateWithUnknownPermissions();
  const day = '2026-03-10';
  const schedule = scheduleFor(s, day);
  const permission = (type) => (type === undefined ? { intervals: [] } : { type, intervals: [] });
  for (const type of ['', undefined, 'إذن خاص', 'toString', 'medical', 'official']) {
    const stored = { employeeId: 'of-1', date: day, status: 'permission', permission: permission(type), lateMinutes: 0, source: 'import' };
    const edited = editRecord(stored, 'intervals', '09:00-10:15', schedule);
    assert.deepEqual(edited.permission, { ...permission(type), intervals: [{ from: '09:00', to: '10:15' }] }, String(type));
    const others = s.records.filter((r) => r.date === day && r.employeeId !== 'of-1');
    const counted = (records) => new Map(dayCounters(records, schedule)).get('الاستئذان');
    assert.equal(counted([...others, edited]), counted([...others, stored]), `${type}: the count of permissions`);
  }
  const rows = rowsOf(build('individual', { employeeId: 'of-1', ...month }, s));
  assert.deepEqual(rows.filter((r) => r[2] === '09/03/2026' || r[2] === '10/03/2026').map((r) => r[6]),
    ['غير محدد 01:00', 'غير محدد 01:00']);
  const daily = build('daily', { day }, s);
  assert.deepEqual(column(daily, 'الاستئذان'), ['غير محدد', 'غير محدد', '—', 'طبي']);
});

test('the screens and the reports name leave and permission kinds from one table', () => {
  assert.equal(SCREEN_LEAVE, REPORT_LEAVE);
  assert.equal(SCREEN_PERMISSION, REPORT_PERMISSION);
  assert.equal(SCREEN_LEAVE.annual, 'إجازة سنوية');
});

test('a period without records prints the no-records line instead of a bare table', () => {
  const april = { from: '2026-04-01', to: '2026-04-30' };
  const cases = [['late', april], ['permission-monthly', april], ['remote-leave', april],
    ['employee-events', { employeeId: 'of-1', ...april }], ['individual', { employeeId: 'of-1', ...april }],
    ['import-audit', april]];
  for (const [kind, choice] of cases) {
    const { pages } = build(kind, choice);
    assert.equal(pages.length, 1, kind);
    assert.deepEqual(pages[0].rows, [], kind);
    assert.equal(pages[0].sectionTitle, NO_RECORDS, kind);
  }
  assert.equal(build('late', month).pages[0].sectionTitle, undefined);
});

test('the real PDF worker renders what the office\'s figures need: whole notes, a cut note, captions, an empty period',
  { skip: workerMissing, concurrency: 3 }, async (t) => {
    const huge = officeState();
    huge.records.find((r) => r.employeeId === 'of-3' && r.date === NOTE_DAY).note =
      Array.from({ length: 160 }, (_, i) => `كلمة${i}`).join(' ');
    const tallLastRow = officeState();
    tallLastRow.records.find((r) => r.employeeId === 'of-4' && r.date === NOTE_DAY).note =
      Array.from({ length: 40 }, (_, i) => `كلمة${i}`).join(' ');
    const cases = [
      ['monthly', build('monthly', month), ['34', '01:02']],
      ['late', build('late', month), ['07:18', '06:50', '00:28', '07:20', 'بشرى ناصر العمري']],
      ['analytics by month', build('analytics', BY_MONTH), ['الأيام المسجلة', 'أيام العمل', 'مارس 2026', '85.0%']],
      ['daily-summary with the long note', build('daily-summary', { day: NOTE_DAY }), ['بالمدرسة']],
      ['daily-summary with a note cut', build('daily-summary', { day: NOTE_DAY }, huge), ['كلمة', '…']],
      ['permission-monthly with its caption', build('permission-monthly', month), ['لا يحتسبه هذا الكشف', 'طبي', '01:30']],
      ['late in an empty period', build('late', { from: '2026-04-01', to: '2026-04-30' }), [NO_RECORDS]],
      ['daily-summary with its cards on a page of their own', build('daily-summary', { day: NOTE_DAY }, tallLastRow), ['كلمة39', 'الحضور عن بُعد']],
    ];
    for (const [name, request, words] of cases) {
      await t.test(name, async () => {
        const result = await renderRequest(nativeDocumentBody(request, `office-${request.kind}`));
        assert.ok(result.ok, `${name}: ${result.stderr}`);
        // pdftotext marks the direction of runs; the words are read without those marks.
        const text = (await pdfText(result.pdf)).replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '').replace(/\s+/g, ' ');
        for (const word of words) assert.ok(text.includes(word), `${name}: ${word}`);
      });
    }
  });

// What a person reads in the PDFs of the two faults' fixtures: every rankings panel row and the comparison of
// one person by month print the school's 5 work days, no one's own 3 or 4; the day report and the individual
// report name the unknown types "غير محدد" (once in the line above the table, once in each such row), never
// by their stored text, and the individual report's attended days say they are of her recorded days.
test('the real PDF worker prints the school\'s work days where it says "أيام العمل", and "غير محدد" for unknown types',
  { skip: workerMissing, concurrency: 2 }, async (t) => {
    const count = (text, word) => text.split(word).length - 1;
    const cases = [
      ['rankings of the first week', build('rankings', FIRST_WEEK, officeStateWithDaysMissing()), (text) => {
        assert.equal(count(text, 'أيامالعمل'), 4, 'the column caption in each panel');
        // The one person who meets every condition, in the word the rankings' files print for her.
        assert.equal(count(text, QUALIFIED), 1);
        // Each row: the person's recorded days of the school's 5, the base of the ratio beside it.
        for (const [person, days] of [['دانةعليالشمريمرشدة', '3من5'], ['بشرىناصرالعمريمعلمة', '5من5'],
          ['أملسعيدالحربيمعلمة', '5من5'], ['جودفهدالقرنيإدارية', '4من5']]) {
          assert.equal(count(text, person + days), 1, person);
        }
      }],
      ['daily with two unknown types', build('daily', { day: '2026-03-10' }, officeStateWithUnknownPermissions()), (text) => {
        assert.equal(count(text, 'غيرمحدد'), 3);
        for (const raw of ['إذنخاص', 'toString', 'function']) assert.equal(count(text, raw), 0, raw);
        assert.ok(text.includes('طبي'));
      }],
      ['individual with two unknown types', build('individual', { employeeId: 'of-1', ...month }, officeStateWithUnknownPermissions()), (text) => {
        assert.equal(count(text, 'غيرمحدد'), 3);
        assert.equal(count(text, 'أيام مسجلة'.replace(/\s/g, '')), 1);
        for (const raw of ['إذنخاص', 'toString']) assert.equal(count(text, raw), 0, raw);
      }],
      ['دانة by month, the first week', build('analytics', { ...FIRST_WEEK, unit: 'rate', by: 'month', employeeId: 'of-4' },
        officeStateWithDaysMissing()), (text) => {
        assert.equal(count(text, 'أيامالعمل5:'), 1);
        assert.equal(count(text, 'أيامالعمل3:'), 0);
      }],
    ];
    for (const [name, request, check] of cases) {
      await t.test(name, async () => {
        const result = await renderRequest(nativeDocumentBody(request, `office-${request.kind}`));
        assert.ok(result.ok, `${name}: ${result.stderr}`);
        // pdftotext orders digits and punctuation apart from the Arabic runs: read without marks or spaces.
        check((await pdfText(result.pdf)).replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069\s]/g, ''));
      });
    }
  });

// Four staff over 1–5 March (assembly 06:50), where each panel's people and its measure differ:
// أمل absent on 01–03, late on 04 (07:20, 30 minutes), a personal permission on 05; بشرى absent on 01, late
// on 02 and 03 (07:00 and 07:10: 10 and 20 minutes), personal permissions on 04 and 05; جود late on 01
// (06:55, 5 minutes), an official permission on 02; دانة on time every day.
// By hand: disciplined دانة alone (جود was late; an official permission does not count against her) → 1;
// absent أمل and بشرى → 2 people (4 days); late أمل, بشرى and جود → 3 people (65 minutes); personal
// permissions أمل and بشرى → 2 people (3 permissions).
function panelState() {
  const s = officeState();
  const days = ['01', '02', '03', '04', '05'];
  const on = (arrival) => ({ status: arrival > '06:50' ? 'late' : 'present', arrival, departure: '13:30' });
  const personal = { status: 'permission', arrival: '06:45', permission: { type: 'personal', intervals: [{ from: '09:00', to: '10:00' }] } };
  const plan = {
    'of-1': [{ status: 'absent' }, { status: 'absent' }, { status: 'absent' }, on('07:20'), personal],
    'of-2': [{ status: 'absent' }, on('07:00'), on('07:10'), personal, personal],
    'of-3': [on('06:55'), { status: 'permission', arrival: '06:45', permission: { type: 'official', intervals: [{ from: '11:00', to: '12:00' }] } },
      on('06:45'), on('06:45'), on('06:45')],
    'of-4': days.map(() => on('06:45')),
  };
  s.records = Object.entries(plan).flatMap(([employeeId, list]) => list.map((r, i) => ({ employeeId, date: `2026-03-${days[i]}`, ...r })));
  return s;
}

// Each panel's header prints the number of people it ranks, and says so: «عدد الموظفين», never "الإجمالي"
// beside a count that a reader would take for the panel's days, minutes or permissions. The files print each
// panel's title, detail and that figure under the same words.
test('each rankings panel prints the number of people it ranks as «عدد الموظفين», in the PDF and the files', async () => {
  const report = buildReport('rankings', panelState(), { from: '2026-03-01', to: '2026-03-05' });
  const { groups } = report.request.pages[0];
  assert.deepEqual(groups.map((g) => [g.title, g.total, g.totalLabel]), [
    ['أفضل 8 من حيث الانضباط', '1', 'عدد الموظفين'], ['الأكثر غيابًا', '2', 'عدد الموظفين'],
    ['الأكثر تأخيرًا', '3', 'عدد الموظفين'], ['الأكثر استئذانًا', '2', 'عدد الموظفين'],
  ]);
  // The panels' measures, which their figures are not: 4 absence days, 65 late minutes, 3 permissions.
  assert.deepEqual(groups.map((g) => g.bars.map((b) => [b.name, b.quantity])), [
    [[D, '0 / 0 / 0']], [[A, '3'], [B, '1']], [[A, '00:30'], [B, '00:30'], [J, '00:05']], [[B, '2'], [A, '1']],
  ]);
  const csv = new TextDecoder().decode(reportFile(report, 'csv').bytes).split('\r\n');
  const panels = csv.slice(csv.indexOf('لوحات المفاضلة'));
  assert.deepEqual(panels.slice(0, 6), ['لوحات المفاضلة', 'المجموعة,البيان,عدد الموظفين',
    'أفضل 8 من حيث الانضباط,دون غياب أو تأخير أو استئذان شخصي,1', 'الأكثر غيابًا,أيام الغياب خلال الفترة,2',
    'الأكثر تأخيرًا,مجموع دقائق التأخير,3', 'الأكثر استئذانًا,الاستئذانات الشخصية,2']);
  const sheets = Object.entries(unzipSync(reportFile(report, 'xlsx').bytes)).map(([name, bytes]) => [name, new TextDecoder().decode(bytes)]);
  assert.match(Object.fromEntries(sheets)['xl/workbook.xml'], /<sheet name="لوحات المفاضلة"/);
  assert.ok(!sheets.some(([, text]) => text.includes('الإجمالي')), 'no figure is called a total in the workbook');
});
