// What a state brought in whole is held to: a restored backup file (state/restore.js), and the paged load of
// what the database holds (store.replaceState), which may be a legacy state the native side migrated as it
// was. The rules are the screens' own (the staff form, the daily grid, the settings screen), kept here once
// so that no road stores what a screen would not:
// - a civil number is ten ASCII digits (storedNational in model.js);
// - a record's date is a real calendar day "YYYY-MM-DD";
// - an absence or a leave keeps no times, and a permission interval ends after it starts (as the grid keeps
//   them: keepsTimes, isInterval);
// - a departure does not come before the arrival;
// - there is one record per employee and day;
// - a schedule passes the settings screen's rule (scheduleProblem).
// The restore refuses a file that breaks a rule it cannot mend and says what it mended; the load cannot
// refuse, so it mends what is safe, leaves out what no screen could show or remove, keeps the rest as stored,
// and says all of it in one notice (loadedState).

import { isDay } from '../reports/calendar.js';
import { STATUS_LABELS } from '../reports/records.js';
import { departureBeforeArrival, isInterval, keepsTimes, scheduleFor, scheduleProblem } from './attendance.js';
import { asciiDigits } from './digits.js';
import { counted } from './counts.js';
import { isolate, labelFrom } from './labels.js';
import { DEFAULT_SCHEDULE, isCivilNumber, isPlainObject, itemKey, storedNational } from './model.js';
import { boundedText } from './textBounds.js';

export { isDay as isRealDay };

// A record's date as the load keeps it: the real day a text names in another writing (a one-digit month or
// day, spaces around it, Arabic-Indic digits) in the form "YYYY-MM-DD"; any other value as it is.
export function storedDay(value) {
  if (typeof value !== 'string' || isDay(value)) return value;
  const m = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(asciiDigits(value).trim());
  if (!m) return value;
  const day = `${m[1]}-${m[2].padStart(2, '0')}-${m[3].padStart(2, '0')}`;
  return isDay(day) ? day : value;
}

// A record as the daily grid keeps it: an absence or a leave without an arrival, a departure or late
// minutes, a permission with only the intervals that end after they start. Gives {record, times,
// intervals}: the record (the one given when nothing changed), whether its times were left out, and how
// many intervals were.
export function screenRecord(record) {
  let out = record;
  let times = false;
  if (!keepsTimes(record.status) && (record.arrival !== undefined || record.departure !== undefined)) {
    const { arrival, departure, ...rest } = record; // eslint-disable-line no-unused-vars
    out = rest.lateMinutes === undefined ? rest : { ...rest, lateMinutes: 0 };
    times = true;
  }
  const list = record.permission?.intervals;
  let intervals = 0;
  if (Array.isArray(list)) {
    const kept = list.filter((i) => isPlainObject(i) && isInterval(i.from, i.to));
    intervals = list.length - kept.length;
    if (intervals) out = { ...out, permission: { ...record.permission, intervals: kept } };
  }
  return { record: out, times, intervals };
}

// The later record of each pair that shares an employee and a day, as [earlier index, later index], each
// later record paired with the record of its key just before it.
export function repeatedRecords(records) {
  const last = new Map(); // date → Map(employee id → index of its last record so far)
  const pairs = [];
  records.forEach((r, i) => {
    let day = last.get(r.date);
    if (!day) last.set(r.date, (day = new Map()));
    const before = day.get(r.employeeId);
    if (before !== undefined) pairs.push([before, i]);
    day.set(r.employeeId, i);
  });
  return pairs;
}

// departureBeforeArrival for every record of a load or a restore: two "HH:MM" times compare as their texts
// do, so only a departure whose text sorts before the arrival's needs the grid's rule.
export function backwardsTimes(record) {
  return typeof record.departure === 'string' && typeof record.arrival === 'string' && record.departure < record.arrival
    ? departureBeforeArrival(record) : null;
}

// The schedules that break the settings screen's rule: the default one ({day: ''}) and each day's own, as
// the day has it over the default; a day is named only where its rule breaks otherwise than the default's.
// Each as {day, field, value, reason}.
export function scheduleFaults(state) {
  const settings = isPlainObject(state.settings) ? state.settings : {};
  const base = { ...DEFAULT_SCHEDULE, ...(isPlainObject(settings.schedule) ? settings.schedule : {}) };
  const faults = [];
  const own = scheduleProblem(base);
  if (own) faults.push({ day: '', field: own.field, value: base[own.field], reason: own.reason });
  const days = isPlainObject(state.dailySchedules) ? state.dailySchedules : {};
  for (const [day, schedule] of Object.entries(days)) {
    if (!isPlainObject(schedule)) continue;
    const effective = scheduleFor({ settings: { schedule: base }, dailySchedules: days }, day);
    const problem = scheduleProblem(effective);
    if (!problem) continue;
    if (own && own.field === problem.field && base[own.field] === effective[problem.field]) continue;
    faults.push({ day, field: problem.field, value: effective[problem.field], reason: problem.reason });
  }
  return faults;
}

// Sentences for what both roads mend alike.
export function mendNotes({ nationals = 0, cut = 0, times = 0, intervals = 0 }) {
  const notes = [];
  if (nationals) notes.push(`كُتب ${counted(nationals, 'civilNumber')} بالأرقام اللاتينية كما يحفظه نموذج الموظف.`);
  if (cut) notes.push(`قُصّ ${counted(cut, 'text')} (اسم أو مسمى وظيفي أو ملاحظة) أطول من الحد الذي يحفظه التطبيق.`);
  if (times) notes.push(`حُذف الحضور والانصراف من ${counted(times, 'record', { oblique: true })} لغياب أو إجازة؛ لا تحفظ شاشة الحضور اليومي أوقاتًا لهما.`);
  if (intervals) notes.push(`حُذف ما لا ينتهي بعد بدايته من فترات الاستئذان (${counted(intervals, 'interval')})؛ لا تقبله شاشة الحضور اليومي.`);
  return notes;
}

// How many records a notice names before it stops with "…".
const LISTED = 5;

function listed(items, describe) {
  const shown = items.slice(0, LISTED).map(describe).join('، ');
  return items.length > LISTED ? shown + '، …' : shown;
}

// The name of a record's employee, in «», as the notes name people.
function namer(employees) {
  const names = new Map();
  for (const e of employees) if (!names.has(e.id)) names.set(e.id, typeof e.name === 'string' && e.name ? e.name : String(e.id));
  return (r) => '«' + (names.get(r.employeeId) ?? String(r.employeeId ?? '')) + '»';
}

// Sentences for what both roads keep as stored, since only a person can mend it on a screen: a record whose
// departure comes before its arrival (the grid shows it held with its warning) and a civil number that is not
// ten digits (the staff form asks for them). A restore takes them, so that no copy the application made of
// its own data is refused for them.
export function keptNotes(state) {
  const notes = [];
  const backwards = state.records.filter(backwardsTimes);
  if (backwards.length) {
    const who = namer(state.employees);
    notes.push(`في ${counted(backwards.length, 'record', { oblique: true })} انصراف قبل الحضور، وبقي كما حُفظ حتى يُصحَّح أحد الوقتين في شاشة الحضور اليومي: ` +
      listed(backwards, (r) => `${who(r)} ${isolate(r.date)} (الحضور ${isolate(r.arrival)}، الانصراف ${isolate(r.departure)})`) + '.');
  }
  const numbers = state.employees.filter((e) => e.national !== undefined && !isCivilNumber(e.national));
  if (numbers.length) {
    notes.push(`السجل المدني ليس عشرة أرقام لدى ${counted(numbers.length, 'employee', { oblique: true })}، وبقي كما حُفظ حتى يُصحَّح في شاشة الموظفين: ` +
      listed(numbers, (e) => `«${typeof e.name === 'string' && e.name ? e.name : String(e.id)}» «${isolate(String(e.national))}»`) + '.');
  }
  return notes;
}

// The paged load's hold on the state it read (normalised, ids given, times padded; store.replaceState):
// - mended and saved: civil numbers in their stored form, names, jobs and notes cut to their bounds, dates
//   written otherwise than "YYYY-MM-DD", the times of absences and leaves, intervals that do not end after
//   they start;
// - left out, and so removed from the database by the save that follows: a record whose date is still no
//   real day (no screen shows it, no report counts it, no month purge or grid edit could reach it), and
//   every record of an employee and day but the last, which is the one the screens and reports show;
// - kept as stored and named (keptNotes): a record whose departure comes before its arrival (the grid shows it
//   with its warning, to be mended there), a civil number that is not ten digits, and a schedule that breaks
//   the settings screen's rule.
// Gives {state, employees, records, notes}: the state (the one given when nothing changed), the ids of the
// employees changed, the row keys of the records written or removed, and the sentences to tell.
export function loadedState(state) {
  const who = namer(state.employees);
  const tally = { nationals: 0, cut: 0, times: 0, intervals: 0, dates: 0 };
  const employees = new Set();
  const records = new Set();

  const nextEmployees = state.employees.map((e) => {
    let next = e;
    const national = storedNational(e.national);
    if (national !== e.national) { next = { ...next, national }; tally.nationals += 1; }
    for (const field of ['name', 'job']) {
      if (typeof e[field] !== 'string') continue;
      const bounded = boundedText(field, e[field]);
      if (bounded.cut) { next = { ...next, [field]: bounded.text }; tally.cut += 1; }
    }
    if (next !== e) employees.add(e.id);
    return next;
  });

  const notDays = [];
  const kept = [];
  for (const r of state.records) {
    let next = r;
    if (typeof r.note === 'string') {
      const bounded = boundedText('note', r.note);
      if (bounded.cut) { next = { ...next, note: bounded.text }; tally.cut += 1; }
    }
    if (!isDay(r.date)) {
      const day = storedDay(r.date);
      if (!isDay(day)) {
        notDays.push(r);
        records.add(itemKey('records', r));
        continue;
      }
      next = { ...next, date: day };
      tally.dates += 1;
    }
    const held = screenRecord(next);
    next = held.record;
    tally.times += held.times ? 1 : 0;
    tally.intervals += held.intervals;
    if (next !== r) {
      records.add(itemKey('records', r));
      records.add(itemKey('records', next));
    }
    kept.push(next);
  }
  const earlier = new Set(repeatedRecords(kept).map(([i]) => i));
  const repeated = kept.filter((r, i) => earlier.has(i));
  for (const r of repeated) records.add(itemKey('records', r));
  const nextRecords = earlier.size ? kept.filter((r, i) => !earlier.has(i)) : kept;

  const notes = mendNotes(tally);
  if (tally.dates) notes.push(`كُتب ${counted(tally.dates, 'date')} بصيغة الأيام المحفوظة (مثل ${isolate('2026-03-01')}).`);
  const status = (r) => labelFrom(STATUS_LABELS, r.status, 'بلا حالة');
  if (notDays.length) {
    notes.push(`حُذف ${counted(notDays.length, 'record')} بتاريخ ليس يومًا من التقويم، فلا تعرضه شاشة ولا يحسبه تقرير: ` +
      listed(notDays, (r) => `${who(r)} «${isolate(String(r.date ?? ''))}» (${status(r)})`) + '.');
  }
  if (repeated.length) {
    notes.push(`حُذف ${counted(repeated.length, 'record')} لموظف ويوم لهما سجل بعده، وبقي الأخير كما تعرضه الشاشات والتقارير: ` +
      listed(repeated, (r) => `${who(r)} ${isolate(r.date)} (${status(r)})`) + '.');
  }
  notes.push(...keptNotes({ employees: nextEmployees, records: nextRecords }));
  for (const fault of scheduleFaults(state)) {
    const which = fault.day ? `ليوم ${isolate(fault.day)}` : 'الافتراضي';
    notes.push(`جدول الدوام ${which} لا توافقه قاعدة الدوام (${fault.reason.replace(/\.$/, '')})، وبقي كما حُفظ حتى يُصحَّح.`);
  }

  const changed = employees.size > 0 || records.size > 0;
  return {
    state: changed ? { ...state, employees: nextEmployees, records: nextRecords } : state,
    employees: [...employees],
    records: [...records],
    notes,
  };
}
