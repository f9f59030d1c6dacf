// Read-only views of the application state for the report builders: employees, records by employee and
// day, the day's schedule, and the Arabic labels of the record fields.
import { isTime, scheduleFor } from '../state/attendance.js';
import { isDay } from './calendar.js';
import { isLateDay, lateMinutesOf, lateMinutesUnknown, permissionOf, uncountedPermissions, workdays } from '../state/figures.js';
import { LEAVE_LABELS, PERMISSION_LABELS, labelFrom, permissionLabel, plainValue } from '../state/labels.js';

export { LEAVE_LABELS, PERMISSION_LABELS };
export const STATUS_LABELS = {
  present: 'حضور', late: 'تأخير', absent: 'غياب', permission: 'استئذان', leave: 'إجازة', remote: 'عن بُعد',
};
export const REMOTE_LABELS = { approved: 'عن بُعد معتمد', awaiting: 'عن بُعد بانتظار الإثبات' };

export const DASH = '—';
const LTR_ISOLATE = '\u2066';
const POP_ISOLATE = '\u2069';

export class ReportData {
  constructor(state) {
    const s = state && typeof state === 'object' ? state : {};
    this.settings = s.settings && typeof s.settings === 'object' ? s.settings : {};
    this.dailySchedules = s.dailySchedules && typeof s.dailySchedules === 'object' ? s.dailySchedules : {};
    // A person's texts as every report prints them: a name, civil number or job stored as a value of another
    // kind (a hand-edited or old copy) is named as the daily grid names it (plainValue), never as
    // "[object Object]"; none is ''.
    this.employees = (Array.isArray(s.employees) ? s.employees.filter((e) => e && typeof e.id === 'string') : [])
      .map((e) => ({ ...e, name: plainValue(e.name), national: plainValue(e.national), job: plainValue(e.job) }));
    this.sourceArchives = Array.isArray(s.sourceArchives) ? s.sourceArchives : [];
    this.employeeById = new Map(this.employees.map((e) => [e.id, e]));
    // Every report reads the records through here: a record whose date is no real day is left out of all of
    // them, and of two records of one employee and day the later one is read, as the daily grid shows it.
    this.byEmployee = new Map();
    for (const r of Array.isArray(s.records) ? s.records : []) {
      if (!r || typeof r.employeeId !== 'string' || !isDay(r.date)) continue;
      let days = this.byEmployee.get(r.employeeId);
      if (!days) this.byEmployee.set(r.employeeId, (days = new Map()));
      days.set(r.date, r);
    }
  }

  names() {
    return {
      education: textOr(this.settings.educationOffice),
      school: textOr(this.settings.school),
      attendanceOfficer: textOr(this.settings.attendanceOfficer),
      principal: textOr(this.settings.principal),
    };
  }

  record(employeeId, day) {
    return this.byEmployee.get(employeeId)?.get(day);
  }

  // The employee's records whose day lies in the period, oldest first.
  recordsIn(employeeId, from, to) {
    const days = this.byEmployee.get(employeeId);
    if (!days) return [];
    const out = [];
    for (const [day, r] of days) if (day >= from && day <= to) out.push(r);
    return out.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  }

  // Active employees, then former ones who have a record in the period, in the state's order.
  staffFor(from, to) {
    return this.employees.filter((e) => e.active !== false || this.recordsIn(e.id, from, to).length > 0);
  }

  // The school's work days of the period, "أيام العمل" wherever a report prints them: the days on which
  // anything was recorded for anyone of the staff, whichever people the report shows.
  workdays(from, to) {
    return workdays(this.staffFor(from, to).flatMap((e) => this.recordsIn(e.id, from, to)));
  }

  // The day's schedule: its own, else the default of the settings.
  schedule(day) {
    const own = this.dailySchedules[day];
    const settings = { schedule: this.settings.schedule && typeof this.settings.schedule === 'object' ? this.settings.schedule : {} };
    return scheduleFor({ settings, dailySchedules: own && typeof own === 'object' ? { [day]: own } : {} }, day);
  }

  // The record's late minutes, counted from the assembly start of its day's schedule (0 where unknown).
  late(record) {
    return record ? lateMinutesOf(record, this.schedule(record.date)) : 0;
  }

  // Whether the record is a late day, by the one definition of the figures.
  isLate(record) {
    return record ? isLateDay(record, this.schedule(record.date)) : false;
  }

  // The late minutes as a cell prints them: "—" where they are unknown, else `format(minutes)`.
  lateCell(record, format = (minutes) => minutes) {
    return lateMinutesUnknown(record) ? DASH : format(this.late(record));
  }
}

function textOr(value) {
  return typeof value === 'string' ? value : '';
}

// The permission's clock intervals, each isolated left to right (so that it reads from left to right in its
// Arabic line; the files' writers drop the isolates, plainText), joined by " ، " so that the renderer stacks
// them in the permission-time column.
export function permissionIntervals(record) {
  const p = permissionOf(record);
  if (!p || !Array.isArray(p.intervals) || p.intervals.length === 0) return DASH;
  return p.intervals
    .filter((i) => isTime(i?.from) && isTime(i?.to))
    .map((i) => `${LTR_ISOLATE}${i.from} – ${i.to}${POP_ISOLATE}`)
    .join(' ، ') || DASH;
}

// The line above the table of a report whose permission card counts only the kinds the reports count, when
// its records hold a permission of another kind; '' when they hold none.
export function uncountedLine(records) {
  const kinds = uncountedPermissions(records);
  if (kinds.length === 0) return '';
  const list = kinds.map(([kind, n]) => `${permissionLabel(kind)}: ${n}`).join('، ');
  return `استئذان من نوع لا تحتسبه التقارير (${list}) لا يدخل في عدد الاستئذان`;
}

// The permission's kind as every row prints it: its own name, or "غير محدد" for a stored type this system
// does not know, as the grid and the counters name it.
export function permissionType(record) {
  const p = permissionOf(record);
  return p ? permissionLabel(p.type) : DASH;
}

// The status as a person reads it: a late day (`lateDay`, by the figures' definition) shows as تأخير even
// when the record says present, and a record that says late but arrived by the assembly start shows as حضور.
export function statusText(record, lateDay) {
  if (!record) return 'بلا سجل';
  if (record.status === 'leave') return labelFrom(LEAVE_LABELS, record.leaveType, 'إجازة');
  if (record.status === 'remote') return labelFrom(REMOTE_LABELS, record.remote, 'عن بُعد');
  if (record.status === 'permission') return `استئذان ${permissionLabel(record.permission?.type, '')}`.trim();
  if (record.status === 'present' || record.status === 'late') return lateDay ? 'تأخير' : 'حضور';
  return labelFrom(STATUS_LABELS, record.status, 'غير محدد');
}

export function timeOr(value) {
  return isTime(value) ? value : DASH;
}
