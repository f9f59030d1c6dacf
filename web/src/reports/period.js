// Reports of the whole staff over a period: monthly attendance, the monthly permission sheet, the absence
// matrix (one block of pages per month), the late list and remote work with leave.
import { clock, daysOf, displayDay, monthName, monthsOf, periodSubtitle, shortDay } from './calendar.js';
import { LATE, MONTHLY, PERMISSIONS, REMOTE_LEAVE, absenceMatrix, columnWidths } from './headers.js';
import { tableWidth } from './layout.js';
import { DASH, LEAVE_LABELS, timeOr } from './records.js';
import { assemble, card, closingCardPages, lineOf, plainTablePages, printedRows, requirePeriod, table } from './report.js';
import {
  countOf, countedPermissionKind, isAbsence, isApprovedRemoteDay, isAttendedDay, isAwaitingRemoteDay, isLeaveDay,
  isRemoteDay, permissionMinutes, uncountedPermissions,
} from '../state/figures.js';
import { nounFor } from '../state/counts.js';
import { labelFrom, permissionLabel } from '../state/labels.js';

const ORIENTATION = 'landscape';

function staffRecords(data, from, to) {
  return data.staffFor(from, to).map((employee) => ({ employee, records: data.recordsIn(employee.id, from, to) }));
}

function leaveCounts(records) {
  const counts = new Map();
  for (const r of records) {
    if (!isLeaveDay(r)) continue;
    const label = labelFrom(LEAVE_LABELS, r.leaveType, 'إجازة');
    counts.set(label, (counts.get(label) ?? 0) + 1);
  }
  return counts;
}

// The pages of the rows as the PDF prints them (printedRows with `printers`).
function tablePages(kind, headerSet, rows, printers, cards, options, caption) {
  return closingCardPages(kind, ORIENTATION, headerSet, printedRows(rows, printers), cards,
    { rowsPerPage: options.rowsPerPage, caption });
}

export function buildMonthly(data, choice, options = {}) {
  const { from, to } = requirePeriod(choice);
  const widths = columnWidths(MONTHLY, tableWidth(ORIENTATION));
  const people = staffRecords(data, from, to);
  const rows = people.map(({ employee, records }, i) => {
    const leaves = leaveCounts(records);
    const leaveTotal = [...leaves.values()].reduce((a, b) => a + b, 0);
    const detail = [...leaves].map(([label, n]) => `${label}: ${n}`).join('، ');
    return [
      i + 1,
      employee.name,
      countOf(records, isAttendedDay),
      countOf(records, isApprovedRemoteDay),
      countOf(records, isAwaitingRemoteDay),
      leaveTotal ? `${leaveTotal} • ${detail}` : '0',
    ];
  });
  const all = people.flatMap((p) => p.records);
  const schoolDays = data.workdays(from, to);
  const cards = [
    card('أيام العمل', schoolDays, nounFor(schoolDays, 'day'), 'blue'),
    card('الحضور الفعلي', countOf(all, isAttendedDay), nounFor(countOf(all, isAttendedDay), 'attendanceDay'), 'green'),
    card('أيام الغياب', countOf(all, isAbsence), 'مجموع الغياب', 'red'),
    card('مدة التأخير', clock(all.reduce((s, r) => s + data.late(r), 0)), 'ساعة : دقيقة', 'purple'),
  ];
  const pages = tablePages('monthly', MONTHLY, rows, { 1: lineOf(widths[1]), 5: lineOf(widths[5]) }, cards, options);
  return assemble({
    kind: 'monthly', title: 'تقرير الحضور الشهري', subtitle: periodSubtitle(from, to), orientation: ORIENTATION,
    from, to, data, pages, tables: [table('الحضور الشهري', MONTHLY, rows)],
  });
}

// Days as a short list: consecutive days joined into ranges (05–07، 10), with the month when the period
// spans several months.
function dayList(days, withMonth) {
  const label = (d) => (withMonth ? shortDay(d) : d.slice(8, 10));
  const parts = [];
  let start = null;
  let prev = null;
  const next = (d) => new Date(Date.parse(d + 'T00:00:00Z') + 86400000).toISOString().slice(0, 10);
  for (const d of days) {
    if (start !== null && next(prev) === d) { prev = d; continue; }
    if (start !== null) parts.push(start === prev ? label(start) : `${label(start)}–${label(prev)}`);
    start = d;
    prev = d;
  }
  if (start !== null) parts.push(start === prev ? label(start) : `${label(start)}–${label(prev)}`);
  return parts.length ? parts.join('، ') : DASH;
}

// The sheet's columns know only the counted kinds: permissions of another kind are named above the table
// with their number, so that none is left out without a word.
function uncountedCaption(records) {
  const kinds = uncountedPermissions(records);
  if (kinds.length === 0) return '';
  const list = kinds.map(([kind, n]) => `${permissionLabel(kind)}: ${n}`).join('، ');
  return `استئذانات من نوع لا يحتسبه هذا الكشف (${list}) تظهر في التقارير اليومية والفردية`;
}

export function buildPermissionMonthly(data, choice, options = {}) {
  const { from, to } = requirePeriod(choice);
  const widths = columnWidths(PERMISSIONS, tableWidth(ORIENTATION));
  // The permission columns are single lines that shrink down to 6.5 points.
  const fit = (c) => lineOf(widths[c], 6.5);
  const withMonth = from.slice(0, 7) !== to.slice(0, 7);
  const staff = staffRecords(data, from, to);
  const people = staff
    .map(({ employee, records }) => ({ employee, permits: records.filter((r) => countedPermissionKind(r)) }))
    .filter(({ permits }) => permits.length > 0);
  let sums = { personal: 0, personalMinutes: 0, official: 0 };
  const rows = people.map(({ employee, permits }, i) => {
    const personal = permits.filter((r) => countedPermissionKind(r) === 'personal');
    const official = permits.filter((r) => countedPermissionKind(r) === 'official');
    const personalMinutes = personal.reduce((s, r) => s + permissionMinutes(r), 0);
    sums = { personal: sums.personal + personal.length, personalMinutes: sums.personalMinutes + personalMinutes,
      official: sums.official + official.length };
    return [
      i + 1,
      employee.name,
      employee.job,
      personal.length,
      official.length,
      dayList(personal.map((r) => r.date), withMonth),
      dayList(official.map((r) => r.date), withMonth),
      clock(personalMinutes),
      clock(official.reduce((s, r) => s + permissionMinutes(r), 0)),
      permits.length,
    ];
  });
  const cards = [
    card('الاستئذانات الشخصية', sums.personal, nounFor(sums.personal, 'case'), 'gold'),
    card('مدة الاستئذانات الشخصية', clock(sums.personalMinutes), 'ساعة : دقيقة', 'blue'),
    card('الاستئذانات الرسمية', sums.official, nounFor(sums.official, 'case'), 'green'),
    card('إجمالي الاستئذانات', sums.personal + sums.official, 'وفق احتساب الكشف', 'red'),
  ];
  const pages = tablePages('permission-monthly', PERMISSIONS, rows, { 1: fit(1), 2: fit(2), 5: fit(5), 6: fit(6) }, cards, options,
    uncountedCaption(staff.flatMap((p) => p.records)));
  return assemble({
    kind: 'permission-monthly', title: 'كشف الاستئذانات الشهري', subtitle: periodSubtitle(from, to),
    orientation: ORIENTATION, from, to, data, pages, tables: [table('الاستئذانات', PERMISSIONS, rows)],
  });
}

const MATRIX_MARKS = { present: 'ح', late: 'ح', absent: 'غ', permission: 'س', leave: 'إ', remote: 'ب' };
const MATRIX_LEGEND = 'ح حضور • غ غياب • س استئذان • إ إجازة • ب عن بُعد';

export function buildAbsenceMatrix(data, choice, options = {}) {
  const { from, to } = requirePeriod(choice);
  const pages = [];
  const tables = [];
  for (const month of monthsOf(from, to)) {
    const days = daysOf(month.from, month.to);
    const headerSet = absenceMatrix(days.map(shortDay));
    const nameWidth = columnWidths(headerSet, tableWidth(ORIENTATION))[1];
    const rows = data.staffFor(month.from, month.to).map((employee, i) => {
      let absent = 0;
      const marks = days.map((d) => {
        const r = data.record(employee.id, d);
        if (isAbsence(r)) absent += 1;
        return r ? MATRIX_MARKS[r.status] ?? '' : '';
      });
      return [i + 1, employee.name, employee.national, ...marks, absent];
    });
    const subtitle = `${monthName(month.month)} • ${MATRIX_LEGEND}`;
    pages.push(...plainTablePages('absence-matrix', ORIENTATION, headerSet, printedRows(rows, { 1: lineOf(nameWidth) }),
      { rowsPerPage: options.rowsPerPage, extra: { dailySubtitle: subtitle } }));
    tables.push(table(monthName(month.month), headerSet, rows));
  }
  return assemble({
    kind: 'absence-matrix', title: 'سجل الغياب', subtitle: periodSubtitle(from, to), orientation: ORIENTATION,
    from, to, data, pages, tables,
  });
}

export function buildLate(data, choice, options = {}) {
  const { from, to } = requirePeriod(choice);
  const widths = columnWidths(LATE, tableWidth(ORIENTATION));
  const entries = [];
  for (const { employee, records } of staffRecords(data, from, to)) {
    for (const r of records) if (data.isLate(r)) entries.push({ employee, record: r });
  }
  entries.sort((a, b) => (a.record.date < b.record.date ? -1 : a.record.date > b.record.date ? 1 : 0));
  const rows = entries.map(({ employee, record }) => [
    employee.name,
    employee.job,
    displayDay(record.date),
    timeOr(record.arrival),
    data.schedule(record.date).assembly,
    data.lateCell(record),
    data.lateCell(record, clock),
  ]);
  const pages = tablePages('late', LATE, rows, { 0: lineOf(widths[0]), 1: lineOf(widths[1]) }, [], options);
  return assemble({
    kind: 'late', title: 'كشف التأخير', subtitle: periodSubtitle(from, to), orientation: ORIENTATION,
    from, to, data, pages, tables: [table('التأخير', LATE, rows)],
  });
}

export function buildRemoteLeave(data, choice, options = {}) {
  const { from, to } = requirePeriod(choice);
  const widths = columnWidths(REMOTE_LEAVE, tableWidth(ORIENTATION));
  const people = staffRecords(data, from, to)
    .filter(({ records }) => records.some((r) => isRemoteDay(r) || isLeaveDay(r)));
  const rows = people.map(({ employee, records }) => {
    const leaves = leaveCounts(records);
    const kinds = [...leaves.keys()].join(' و');
    return [
      employee.name,
      countOf(records, isAttendedDay),
      countOf(records, isApprovedRemoteDay),
      countOf(records, isAwaitingRemoteDay),
      countOf(records, isLeaveDay),
      kinds || DASH,
    ];
  });
  const pages = tablePages('remote-leave', REMOTE_LEAVE, rows, { 0: lineOf(widths[0]), 5: lineOf(widths[5]) }, [], options);
  return assemble({
    kind: 'remote-leave', title: 'كشف الحضور عن بُعد والإجازات', subtitle: periodSubtitle(from, to),
    orientation: ORIENTATION, from, to, data, pages, tables: [table('عن بُعد والإجازات', REMOTE_LEAVE, rows)],
  });
}

