// What each figure of the reports and of the screens counts, one definition each over the stored records.
// The report builders and the screens' counters take every number from here and only arrange it, so a
// figure means the same thing on every page and screen.
import { isTime, lateMinutes as minutesAfterAssembly, minutesOf } from './attendance.js';
import { COUNTED_PERMISSION_TYPES, PERMISSION_TYPES } from './model.js';

// Attended day: at school that day, on time or late or leaving for a permission; remote work is not.
export function isAttendedDay(record) {
  return record?.status === 'present' || record?.status === 'late' || record?.status === 'permission';
}

// Remote day: a day of remote work, whether its proof was approved or is still awaited.
export function isRemoteDay(record) {
  return record?.status === 'remote';
}

// Approved remote day: a remote day whose proof was approved.
export function isApprovedRemoteDay(record) {
  return isRemoteDay(record) && record.remote === 'approved';
}

// Remote day awaiting proof: a remote day that is not approved.
export function isAwaitingRemoteDay(record) {
  return isRemoteDay(record) && record.remote !== 'approved';
}

// Leave day: a day recorded as leave, of any leave kind.
export function isLeaveDay(record) {
  return record?.status === 'leave';
}

// Absence: a day recorded as absent.
export function isAbsence(record) {
  return record?.status === 'absent';
}

// Late minutes: arrival minus the assembly start of that day's schedule, on a day at school without a
// permission (present or late) that has an arrival; 0 on time, before the assembly, or without an arrival
// (where they are unknown, below), so that unknown minutes add nothing to a sum.
export function lateMinutesOf(record, schedule) {
  if (record?.status !== 'present' && record?.status !== 'late') return 0;
  return minutesAfterAssembly(record.arrival, schedule);
}

// Late minutes unknown: a day stored late that has no arrival time; its minutes and arrival print "—",
// never 0, and it adds nothing to a sum of minutes.
export function lateMinutesUnknown(record) {
  return record?.status === 'late' && !isTime(record.arrival);
}

// Late day: a present or late day whose arrival is after that day's assembly start, or a day stored late
// without an arrival (its minutes unknown); counted in every count of late days.
export function isLateDay(record, schedule) {
  return lateMinutesUnknown(record) || lateMinutesOf(record, schedule) > 0;
}

// Status under a schedule: a day at school without a permission (present or late) that has an arrival
// stores the late minutes above and is late when they are above 0, present otherwise; every other status,
// and a present or late day without an arrival (nothing to count from), stays as stored. Gives the same
// object when nothing changes.
export function underSchedule(record, schedule) {
  if ((record?.status !== 'present' && record?.status !== 'late') || !isTime(record.arrival)) return record;
  const late = lateMinutesOf(record, schedule);
  const status = late > 0 ? 'late' : 'present';
  if (late === record.lateMinutes && status === record.status) return record;
  return { ...record, status, lateMinutes: late };
}

// Permission: the permission of a day recorded as permission, or null.
export function permissionOf(record) {
  return record?.status === 'permission' && record.permission && typeof record.permission === 'object'
    ? record.permission : null;
}

// Counted permission kind: the kind when the reports count it, else null; a stored permission of another
// kind keeps its value, is printed under its own label and is counted in no permission column or total.
export function countedPermissionKind(record) {
  const kind = permissionOf(record)?.type;
  return COUNTED_PERMISSION_TYPES.includes(kind) ? kind : null;
}

// Counted permission: a permission day of a kind the reports count. Every count of permissions, on the
// screens and in the reports, counts these and no other.
export function isCountedPermission(record) {
  return countedPermissionKind(record) !== null;
}

// Uncounted permissions: the permission days of a kind the reports do not count, as [kind, number] in the
// order first met, for the screens and reports to name apart from their counts. A kind the system knows
// (medical) stands alone; every other stored type, the empty one and a missing one included, is unknown to
// the reports, and all of them are counted together under the kind null ("غير محدد").
export function uncountedPermissions(records) {
  const counts = new Map();
  for (const r of records) {
    const permission = permissionOf(r);
    if (!permission || isCountedPermission(r)) continue;
    const kind = PERMISSION_TYPES.includes(permission.type) ? permission.type : null;
    counts.set(kind, (counts.get(kind) ?? 0) + 1);
  }
  return [...counts];
}

// Permission duration: the minutes of the day that the permission's intervals cover (those whose end is after
// their start), each minute once however many intervals cover it, so that "08:00-10:00، 09:00-09:30" is 120.
export function permissionMinutes(record) {
  const intervals = permissionOf(record)?.intervals;
  if (!Array.isArray(intervals)) return 0;
  const spans = [];
  for (const i of intervals) {
    const from = minutesOf(i?.from);
    const to = minutesOf(i?.to);
    if (to > from) spans.push([from, to]);
  }
  spans.sort((a, b) => a[0] - b[0]);
  let total = 0;
  let covered = -1; // the end of the minutes counted so far
  for (const [from, to] of spans) {
    if (to <= covered) continue;
    total += to - Math.max(from, covered);
    covered = to;
  }
  return total;
}

// Workdays of a set of records: the distinct days among them (one person's recorded days, or for the whole
// staff the school days on which anything was recorded), never a sum over people.
export function workdays(records) {
  return new Set(records.map((r) => r.date)).size;
}

// Recorded days of a set of records: one for each person on each day they have a record, so that a school
// day counts once per person recorded on it; the base of every rate of the comparison.
export function recordedDays(records) {
  return new Set(records.map((r) => `${r.employeeId}\u001f${r.date}`)).size;
}

// How many of the records pass `test`.
export function countOf(records, test) {
  let n = 0;
  for (const r of records) if (test(r)) n += 1;
  return n;
}
