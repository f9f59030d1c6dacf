// One employee over a period: every recorded day ("individual") or only the days with an event, that is
// lateness, absence, permission, leave or remote work ("employee-events").
import { clock, displayDay, periodSubtitle, weekday } from './calendar.js';
import { INDIVIDUAL } from './headers.js';
import { ReportError } from './layout.js';
import { DASH, permissionType, statusText, timeOr, uncountedLine } from './records.js';
import { assemble, card, closingCardPages, requirePeriod, table } from './report.js';
import {
  countOf, isAbsence, isAttendedDay, isCountedPermission, isLeaveDay, isRemoteDay, permissionMinutes, permissionOf,
} from '../state/figures.js';
import { counted, nounFor } from '../state/counts.js';

const ORIENTATION = 'portrait';

function subject(data, choice) {
  const employee = data.employeeById.get(choice?.employeeId);
  if (!employee) throw new ReportError('input', 'يُرجى اختيار الموظفـ/ـة.');
  return employee;
}

function identity(employee) {
  return [
    { title: 'الاسم', value: employee.name ?? '' },
    { title: 'السجل المدني', value: employee.national ?? '' },
    { title: 'المسمى الوظيفي', value: employee.job ?? '' },
  ];
}

function dayRow(data, record, index) {
  const permission = permissionOf(record);
  const late = data.late(record);
  return [
    index + 1,
    weekday(record.date),
    displayDay(record.date),
    timeOr(record.arrival),
    timeOr(record.departure),
    late > 0 ? clock(late) : DASH,
    permission ? `${permissionType(record)} ${clock(permissionMinutes(record))}` : DASH,
    statusText(record, data.isLate(record)),
  ];
}

function totals(data, records) {
  return {
    attended: countOf(records, isAttendedDay),
    lateDays: countOf(records, (r) => data.isLate(r)),
    lateMinutes: records.reduce((s, r) => s + data.late(r), 0),
    absent: countOf(records, isAbsence),
    permissions: countOf(records, isCountedPermission),
    permissionMinutes: records.filter(isCountedPermission).reduce((s, r) => s + permissionMinutes(r), 0),
    leave: countOf(records, isLeaveDay),
    remote: countOf(records, isRemoteDay),
  };
}

function build(kind, title, records, cards, data, employee, from, to, options) {
  const rows = records.map((r, i) => dayRow(data, r, i));
  const band = identity(employee);
  const pages = closingCardPages(kind, ORIENTATION, INDIVIDUAL, rows, cards,
    { identity: band, rowsPerPage: options.rowsPerPage, caption: uncountedLine(records) });
  // The files carry the band as the PDF prints it, and their names the person (by the civil number when
  // nothing of the name is left for a file's name).
  return assemble({
    kind, title, subtitle: periodSubtitle(from, to), orientation: ORIENTATION, from, to, data, pages,
    tables: [table(employee.name.trim() || title, INDIVIDUAL, rows, band)], person: [employee.name, employee.national],
  });
}

export function buildIndividual(data, choice, options = {}) {
  const employee = subject(data, choice);
  const { from, to } = requirePeriod(choice);
  const records = data.recordsIn(employee.id, from, to);
  const t = totals(data, records);
  const cards = [
    // Of the person's recorded days, never to be read as the school's work days ("أيام العمل").
    card('أيام الحضور', t.attended, 'من ' + counted(records.length, 'recordedDay', { oblique: true }), 'green'),
    card('التأخير', t.lateDays, clock(t.lateMinutes), 'purple'),
    card('الغياب', t.absent, nounFor(t.absent, 'day'), 'red'),
    card('الاستئذان', t.permissions, clock(t.permissionMinutes), 'gold'),
    card('الإجازات', t.leave, nounFor(t.leave, 'day'), 'blue'),
    card('الحضور عن بُعد', t.remote, nounFor(t.remote, 'day'), 'teal'),
  ];
  return build('individual', 'التقرير الفردي', records, cards, data, employee, from, to, options);
}

// An event: a late day, absence, permission, leave or remote work; a record that says late but arrived by
// the assembly start is none.
function isEvent(data, record) {
  return data.isLate(record) || isAbsence(record) || permissionOf(record) !== null || isLeaveDay(record) ||
    isRemoteDay(record);
}

export function buildEmployeeEvents(data, choice, options = {}) {
  const employee = subject(data, choice);
  const { from, to } = requirePeriod(choice);
  const records = data.recordsIn(employee.id, from, to).filter((r) => isEvent(data, r));
  const t = totals(data, records);
  const cards = [
    card('التأخير', t.lateDays, clock(t.lateMinutes), 'purple'),
    card('الغياب', t.absent, nounFor(t.absent, 'day'), 'red'),
    card('الاستئذان', t.permissions, clock(t.permissionMinutes), 'gold'),
    card('الإجازات', t.leave, nounFor(t.leave, 'day'), 'blue'),
  ];
  return build('employee-events', 'سجل أحداث الموظفـ/ـة', records, cards, data, employee, from, to, options);
}
