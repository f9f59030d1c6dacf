// One employee over a period: every recorded day ("individual") or only the days with an event, that is
// lateness, absence, permission, leave or remote work ("employee-events").
import { clock, displayDay, periodSubtitle, weekday } from './calendar.js';
import { INDIVIDUAL } from './headers.js';
import { ReportError } from './layout.js';
import {
  DASH, isAbsent, isAttended, lateMinutes, permissionMinutes, permissionOf, permissionType, statusText, timeOr,
} from './records.js';
import { assemble, card, closingCardPages, requirePeriod, table } from './report.js';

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

function dayRow(record, index) {
  const permission = permissionOf(record);
  const late = lateMinutes(record);
  return [
    index + 1,
    weekday(record.date),
    displayDay(record.date),
    timeOr(record.arrival),
    timeOr(record.departure),
    late > 0 ? clock(late) : DASH,
    permission ? `${permissionType(record)} ${clock(permissionMinutes(record))}` : DASH,
    statusText(record),
  ];
}

function totals(records) {
  const sum = (f) => records.reduce((s, r) => s + f(r), 0);
  return {
    attended: sum((r) => (isAttended(r) ? 1 : 0)),
    lateDays: sum((r) => (lateMinutes(r) > 0 ? 1 : 0)),
    lateMinutes: sum(lateMinutes),
    absent: sum((r) => (isAbsent(r) ? 1 : 0)),
    permissions: sum((r) => (permissionOf(r) ? 1 : 0)),
    permissionMinutes: sum(permissionMinutes),
    leave: sum((r) => (r.status === 'leave' ? 1 : 0)),
    remote: sum((r) => (r.status === 'remote' ? 1 : 0)),
  };
}

function build(kind, title, records, cards, data, employee, from, to, options) {
  const rows = records.map(dayRow);
  const band = identity(employee);
  const pages = closingCardPages(kind, ORIENTATION, INDIVIDUAL, rows, cards,
    { identity: band, rowsPerPage: options.rowsPerPage });
  return assemble({
    kind, title, subtitle: periodSubtitle(from, to), orientation: ORIENTATION, from, to, data, pages,
    tables: [table(employee.name || title, INDIVIDUAL, rows)],
  });
}

export function buildIndividual(data, choice, options = {}) {
  const employee = subject(data, choice);
  const { from, to } = requirePeriod(choice);
  const records = data.recordsIn(employee.id, from, to);
  const t = totals(records);
  const cards = [
    card('أيام الحضور', t.attended, `من ${records.length} يوم`, 'green'),
    card('التأخير', t.lateDays, clock(t.lateMinutes), 'purple'),
    card('الغياب', t.absent, 'أيام', 'red'),
    card('الاستئذان', t.permissions, clock(t.permissionMinutes), 'gold'),
    card('الإجازات', t.leave, 'أيام', 'blue'),
    card('الحضور عن بُعد', t.remote, 'أيام', 'teal'),
  ];
  return build('individual', 'التقرير الفردي', records, cards, data, employee, from, to, options);
}

function isEvent(record) {
  return lateMinutes(record) > 0 || ['absent', 'permission', 'leave', 'remote', 'late'].includes(record.status);
}

export function buildEmployeeEvents(data, choice, options = {}) {
  const employee = subject(data, choice);
  const { from, to } = requirePeriod(choice);
  const records = data.recordsIn(employee.id, from, to).filter(isEvent);
  const t = totals(records);
  const cards = [
    card('التأخير', t.lateDays, clock(t.lateMinutes), 'purple'),
    card('الغياب', t.absent, 'أيام', 'red'),
    card('الاستئذان', t.permissions, clock(t.permissionMinutes), 'gold'),
    card('الإجازات', t.leave, 'أيام', 'blue'),
  ];
  return build('employee-events', 'سجل أحداث الموظفـ/ـة', records, cards, data, employee, from, to, options);
}
