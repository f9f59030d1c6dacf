// The one intake of a state the page takes in whole: the paged load of what the database holds (a legacy state
// the native side migrated as it was, or what an older page stored) and the restore of a JSON copy
// (state/restore.js, which first checks only that the file is a state of this application at all). Both run
// takeInState over the state, so that both mend the same, leave out the same and say the same: a copy the
// application wrote of a state it loaded is always restored, and restores as that state.
//
// The rules are the screens' own (the staff form, the daily grid, the settings screen), kept here once:
// - mended, and said: numbers where the state keeps texts (ids, civil and employee numbers), numeric texts
//   where it keeps numbers, nulls in fields that need no value (left out), civil numbers in other digits,
//   names, jobs and notes past their bounds (cut), times written as the grid reads them ("7.30", "0730",
//   Arabic-Indic digits: "07:30"), dates written as the grid's day field reads them ("2026-11-4",
//   "05/11/2026", "2026-11-05T00:00:00": "2026-11-05"), the records' and the days' schedules' alike, an
//   absence's or a leave's times, permission intervals the grid cannot take (a time it cannot read, an end
//   not after the start, intervals that are no list: dropped, as the grid keeps such records), missing or repeated
//   ids of employees and import entries (model.js withItemIds), and a record's numeric employee id (its
//   employee's id, converted as the employee's was);
// - left out, and named: a record without an employee or a real day (no screen shows it, no report counts
//   it, no removal could reach it), every record of an employee and day but one, a day's schedule that is
//   no schedule or whose day has another schedule, and days' schedules that are no table of days;
// - kept as stored, and named, since only a person can mend it on a screen: a time the grid cannot read, a
//   value of another kind than its field's, a status the screens do not know, a departure before the arrival
//   (the grid shows the row held with its warning), a civil number that is not ten digits (the staff form
//   asks for ten), and a schedule the settings screen refuses.
// The notes name only what stays: the fields of a record left out for another of its day are not named
// among the mends or the values kept.
// Of two records of one employee and day, the one that stays is the one the screens showed: a record stored
// under its own key wins over one whose key had to be mended (the grid never showed that one under it), and
// of two alike the later wins (the grid's index kept the later). Days' schedules alike: a schedule stored
// under its day's own key wins over one whose key had to be mended.

import { isDay, parseDay } from '../reports/calendar.js';
import { STATUS_LABELS } from '../reports/records.js';
import { departureBeforeArrival, isInterval, isTime, keepsTimes, normalizeTime, scheduleFor, scheduleProblem } from './attendance.js';
import { counted } from './counts.js';
import { TIME_LABELS, isolate, kindName, labelFrom, statusName, statusText, storedValueName } from './labels.js';
import {
  DEFAULT_SCHEDULE, STATUSES, idFixNotes, isCivilNumber, isPlainObject, itemKey, normalizeState, storedNational, withItemIds,
} from './model.js';
import { boundedText } from './textBounds.js';

// The field types of the state model (web/docs/state-model.md). 'id': a text, a finite number becomes its
// text. 'text': a text. 'number': a finite number, a text holding one becomes it. 'flag': true or false.
// 'time': an arrival or a departure, read as the grid reads a typed time; 'ruledTime': a time of a schedule
// or of a permission interval, read alike, whose rule names it when it cannot be read. 'national': a civil
// number. 'name', 'job', 'note': texts with a bound (textBounds.js). An object describes a nested object's
// fields; [object] a list of such objects. The ids of employees and import entries are withItemIds's, and a
// record's employee and date its key's (takeRecord).
const SCHEDULE = { start: 'ruledTime', assembly: 'ruledTime', end: 'ruledTime' };
const SETTINGS = { educationOffice: 'text', school: 'text', attendanceOfficer: 'text', principal: 'text', schedule: SCHEDULE };
const EMPLOYEE = { name: 'name', national: 'national', job: 'job', specialty: 'text', employeeNumber: 'id', active: 'flag' };
const RECORD = {
  status: 'text', arrival: 'time', departure: 'time', lateMinutes: 'number',
  permission: { type: 'text', intervals: [{ from: 'ruledTime', to: 'ruledTime' }] },
  leaveType: 'text', remote: 'text', note: 'note', source: 'id', fileTimes: { arrival: 'id', departure: 'id' },
};
const COUNTS = { added: 'number', updated: 'number', duplicate: 'number', conflicting: 'number', invalid: 'number', unmatched: 'number' };
const ARCHIVE = {
  kind: 'text', fileName: 'text', importedAt: 'text', rows: 'number', counts: COUNTS, period: { from: 'text', to: 'text' },
};

const FIELD_LABELS = Object.freeze({
  educationOffice: 'إدارة التعليم', school: 'اسم المدرسة', attendanceOfficer: 'مسؤول الحضور', principal: 'مدير المدرسة',
  schedule: 'الدوام', start: 'بداية الدوام', assembly: 'الطابور', end: 'نهاية الدوام',
  id: 'المعرّف', name: 'الاسم', national: 'السجل المدني', job: 'المسمى الوظيفي', specialty: 'التخصص',
  employeeNumber: 'الرقم الوظيفي', active: 'على رأس العمل', employeeId: 'معرّف الموظف', date: 'التاريخ',
  status: 'الحالة', arrival: 'الحضور', departure: 'الانصراف', lateMinutes: 'دقائق التأخير', permission: 'الاستئذان',
  type: 'النوع', intervals: 'فترات الاستئذان', from: 'من', to: 'إلى', leaveType: 'نوع الإجازة',
  remote: 'العمل عن بعد', note: 'الملاحظة', source: 'المصدر', fileTimes: 'أوقات الملف', kind: 'النوع', fileName: 'اسم الملف',
  importedAt: 'وقت الاستيراد', rows: 'عدد الأسطر', counts: 'الأعداد', period: 'الفترة', added: 'المضاف',
  updated: 'المحدّث', duplicate: 'المكرر', conflicting: 'المتعارض', invalid: 'غير الصالح', unmatched: 'غير المطابق',
});

// A record's date, or the key of a day's schedule, as the intake keeps it: a real day "YYYY-MM-DD" as it is;
// a text that names one in a form the grid's day field reads ("2026-11-4", "05/11/2026", "2026/11/05",
// Arabic-Indic digits, spaces around it) or as a timestamp of that day ("2026-11-05T00:00:00", the day as
// written) as that day; any other value as it is.
function storedDay(value) {
  if (typeof value !== 'string' || isDay(value)) return value;
  const stamp = /^\s*(\d{4}-\d{2}-\d{2})T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?\s*$/.exec(value);
  return (stamp && isDay(stamp[1]) ? stamp[1] : parseDay(value)) ?? value;
}

// The ends of a permission interval, as the notes name them.
const INTERVAL_ENDS = Object.freeze({ from: 'البداية', to: 'النهاية' });

// Why the daily grid does not take a stored permission interval, '' when it does: it is no {from, to}, an end
// is missing or no time the grid reads, or it does not end after it starts.
function intervalFault(interval) {
  if (!isPlainObject(interval)) return `${kindName(interval)} في موضع فترة`;
  for (const end of ['from', 'to']) {
    const value = interval[end];
    if (value === undefined) return `بلا وقت ${INTERVAL_ENDS[end]}`;
    if (!isTime(value)) return `وقت ${INTERVAL_ENDS[end]} ${storedValueName(value)} لا تقرؤه الشاشة`;
  }
  return isInterval(interval.from, interval.to) ? '' : `${isolate(interval.from + '-' + interval.to)} لا تنتهي بعد بدايتها`;
}

// A record as the daily grid keeps it: an absence or a leave without an arrival, a departure or late
// minutes, a permission with only the intervals the grid takes (intervalFault). Gives {record, times,
// dropped}: the record (the one given when nothing changed), whether its times were left out, and the
// intervals that were, each {index, why}.
function screenRecord(record) {
  let out = record;
  let times = false;
  if (!keepsTimes(record.status) && (record.arrival !== undefined || record.departure !== undefined)) {
    const { arrival, departure, ...rest } = record; // eslint-disable-line no-unused-vars
    out = rest.lateMinutes === undefined ? rest : { ...rest, lateMinutes: 0 };
    times = true;
  }
  const list = isPlainObject(record.permission) ? record.permission.intervals : undefined;
  const dropped = [];
  if (Array.isArray(list)) {
    const kept = [];
    list.forEach((interval, index) => {
      const why = intervalFault(interval);
      if (why) dropped.push({ index, why }); else kept.push(interval);
    });
    if (dropped.length) out = { ...out, permission: { ...record.permission, intervals: kept } };
  }
  return { record: out, times, dropped };
}

// departureBeforeArrival for every record taken in: two "HH:MM" times compare as their texts do, so only a
// departure whose text sorts before the arrival's needs the grid's rule.
function backwardsTimes(record) {
  return typeof record.departure === 'string' && typeof record.arrival === 'string' && record.departure < record.arrival
    ? departureBeforeArrival(record) : null;
}

// The schedules that break the settings screen's rule: the default one ({day: ''}) and each day's own, as
// the day has it over the default; a day is named only where its rule breaks otherwise than the default's.
// Each as {day, field, value, reason}.
function scheduleFaults(state) {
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

// --- what one intake found, and its walk over the fields ---------------------------------------------------

// Returned by takeValue for a field to leave out.
const DROP = Symbol('drop');
// The path of an item's own fields.
const NO_PATH = Object.freeze([]);

// Each list holds what the intake found, one entry each, as {place, path} (the field, as keys from the
// item) and what its note says of it; a note counts and names only the entries whose place stays (stays).
function newTally() {
  return {
    numbersToText: [], textsToNumber: [], nulls: [], nationals: [],
    times: [], // records of an absence or a leave whose times were left out
    intervals: [], // {why}: permission intervals left out
    lists: [], // {value}: lists that are no list, left out
    cut: [], // {field}: texts cut to their bound
    rewritten: [], // {from, to}: times read as the grid reads them
    unreadable: [], // {value}: arrivals and departures the grid cannot read
    wrong: [], // {value}: values of another kind than their field's
    statuses: [], // {value}: statuses the screens do not know
  };
}

// A place a note names: `kind` 'settings', 'day' (a day's schedule, `day`), 'employee' or 'archive' (`index`
// in its list) or 'record' (takeRecord's entry, `record` as kept); 'state' (the state's own sections) is only
// counted, never listed. A record or a day's schedule that is left out has `kept` false. Described only when
// a note lists it (namer).
const SETTINGS_PLACE = Object.freeze({ kind: 'settings' });
const STATE_PLACE = Object.freeze({ kind: 'state' });

// Whether what an entry names stays in the state: what the intake found in a record or a day's schedule that
// it then left out for another of its day is not said.
const stays = (entry) => entry.place.kept !== false;

// Takes back the entries of `place` whose path passes `test`: the walk over a record's fields found them
// before the grid's rules left those fields out. A record's entries are the last of each list, as the
// record is walked at once.
function forget(t, place, test) {
  for (const list of Object.values(t)) {
    for (let i = list.length - 1; i >= 0 && list[i].place === place; i -= 1) if (test(list[i].path)) list.splice(i, 1);
  }
}

function takeFields(object, fields, place, path, t) {
  let out = object;
  for (const key of Object.keys(object)) {
    if (!Object.hasOwn(fields, key)) continue;
    const value = object[key];
    const next = takeValue(value, fields[key], place, path.length ? [...path, key] : [key], t);
    if (next === value) continue;
    if (out === object) out = { ...object };
    if (next === DROP) delete out[key]; else out[key] = next;
  }
  return out;
}

function takeValue(value, type, place, path, t) {
  if (value === null) {
    t.nulls.push({ place, path });
    return DROP;
  }
  if (Array.isArray(type)) {
    // A list that is no list is left out: the grid shows none of it, and no report counts it.
    if (!Array.isArray(value)) {
      t.lists.push({ place, path, value });
      return [];
    }
    let changed = false;
    const list = value.map((element, i) => {
      if (!isPlainObject(element)) return element; // the list's own rule (the grid's intervals) drops it
      const next = takeFields(element, type[0], place, [...path, String(i + 1)], t);
      if (next !== element) changed = true;
      return next;
    });
    return changed ? list : value;
  }
  if (typeof type === 'object') return isPlainObject(value) ? takeFields(value, type, place, path, t) : wrongKind(value, place, path, t);
  switch (type) {
    case 'id':
      if (typeof value === 'string') return value;
      if (typeof value === 'number' && Number.isFinite(value)) { t.numbersToText.push({ place, path }); return String(value); }
      break;
    case 'text':
      if (typeof value === 'string') return value;
      break;
    case 'number':
      if (typeof value === 'number' && Number.isFinite(value)) return value;
      if (typeof value === 'string' && /^\s*-?\d+(\.\d+)?\s*$/.test(value)) { t.textsToNumber.push({ place, path }); return Number(value); }
      break;
    case 'flag':
      if (typeof value === 'boolean') return value;
      break;
    case 'time': case 'ruledTime':
      return takeTime(value, type, place, path, t);
    case 'national':
      return takeNational(value, place, path, t);
    case 'name': case 'job': case 'note':
      if (typeof value === 'string') {
        const bounded = boundedText(type, value);
        if (bounded.cut) t.cut.push({ place, path, field: type });
        return bounded.text;
      }
      break;
    default:
      break;
  }
  return wrongKind(value, place, path, t);
}

function wrongKind(value, place, path, t) {
  t.wrong.push({ place, path, value });
  return value;
}

// A stored time read as the grid reads a typed one; '' (no time) and a text of spaces stay as they are. An
// arrival or departure that it cannot read stays as stored and is named; a schedule's or an interval's is
// named by its own rule (scheduleFaults, screenRecord).
function takeTime(value, type, place, path, t) {
  if (typeof value === 'string') {
    if (isTime(value) || value.trim() === '') return value;
    const time = normalizeTime(value);
    if (isTime(time)) {
      if (time !== value) t.rewritten.push({ place, path, from: value, to: time });
      return time;
    }
  }
  if (type === 'time') t.unreadable.push({ place, path, value });
  return value;
}

function takeNational(value, place, path, t) {
  if (typeof value === 'number' && Number.isFinite(value)) { t.numbersToText.push({ place, path }); return storedNational(value); }
  if (typeof value !== 'string') return wrongKind(value, place, path, t);
  // A text that is no civil number even in its stored form stays as it is (the staff form asks for ten
  // digits at its next edit) and is named among the notes.
  const text = storedNational(value);
  if (!isCivilNumber(text)) return value;
  if (text !== value) t.nationals.push({ place, path });
  return text;
}

// --- records ------------------------------------------------------------------------------------------------

const isTimeField = (path) => path.length === 1 && (path[0] === 'arrival' || path[0] === 'departure');

// A record taken in, which is also the place its notes name: {kind: 'record', raw (as stored), record (as
// kept), mended (its key had to be mended), out ('' or why it is left out: 'employee', 'day'), written (the
// date as stored, when it was rewritten), kept (whether it stays: set by takeRecords)}.
function takeRecord(raw, numericIds, t) {
  const entry = { kind: 'record', raw, record: raw, mended: false, out: '', written: '', kept: false };
  let employeeId = raw.employeeId;
  if (typeof employeeId === 'number' && Number.isFinite(employeeId)) {
    employeeId = numericIds.get(employeeId) ?? String(employeeId);
    t.numbersToText.push({ place: entry, path: ['employeeId'] });
    entry.mended = true;
  }
  if (typeof employeeId !== 'string' || employeeId === '') {
    entry.out = 'employee';
    return entry;
  }
  let date = raw.date;
  if (!isDay(date)) {
    const day = storedDay(date);
    if (!isDay(day)) {
      entry.out = 'day';
      if (entry.mended) entry.record = { ...raw, employeeId };
      return entry;
    }
    entry.written = date;
    date = day;
    entry.mended = true;
  }
  if (entry.mended) entry.record = { ...raw, employeeId, date };
  entry.record = takeFields(entry.record, RECORD, entry, NO_PATH, t);
  const screened = screenRecord(entry.record);
  // What the walk found in the fields the grid's rules then left out is not said of them.
  if (screened.times) forget(t, entry, isTimeField);
  if (screened.dropped.length) {
    const gone = new Set(screened.dropped.map((d) => String(d.index + 1)));
    forget(t, entry, (path) => path[0] === 'permission' && path[1] === 'intervals' && gone.has(path[2]));
  }
  if (screened.times) t.times.push({ place: entry, path: NO_PATH });
  for (const { why } of screened.dropped) t.intervals.push({ place: entry, path: NO_PATH, why });
  entry.record = screened.record;
  const { status } = entry.record;
  // A record needs its status: a null there is said as no status, not among the values a field can do without.
  if (status === undefined) forget(t, entry, (path) => path.length === 1 && path[0] === 'status');
  if (status === undefined || (typeof status === 'string' && !STATUSES.includes(status))) {
    t.statuses.push({ place: entry, path: NO_PATH, value: status });
  }
  return entry;
}

// The records taken in, one per employee and day: {entries (takeRecord's, each marked kept or not), records
// (those kept), leftOut: {employee, day, repeated}}, where `repeated` holds {entry, stays} for each record left
// out for another of its key.
function takeRecords(list, numericIds, t) {
  const entries = list.map((raw) => takeRecord(raw, numericIds, t));
  const leftOut = { employee: [], day: [], repeated: [] };
  const stays = new Map(); // date → Map(employee id → the entry that stays)
  for (const entry of entries) {
    if (entry.out) { leftOut[entry.out].push(entry); continue; }
    const { employeeId, date } = entry.record;
    let day = stays.get(date);
    if (!day) stays.set(date, (day = new Map()));
    const before = day.get(employeeId);
    if (before && !before.mended && entry.mended) {
      leftOut.repeated.push(entry);
      continue;
    }
    if (before) leftOut.repeated.push(before);
    day.set(employeeId, entry);
  }
  const records = [];
  for (const day of stays.values()) for (const entry of day.values()) entry.kept = true;
  for (const entry of entries) if (entry.kept) records.push(entry.record);
  const repeated = leftOut.repeated.map((entry) => ({ entry, stays: stays.get(entry.record.date).get(entry.record.employeeId) }));
  return { entries, records, leftOut: { ...leftOut, repeated } };
}

// --- the notes ------------------------------------------------------------------------------------------------

// How many places a note names before it stops with "…".
const LISTED = 5;

function listed(items, describe) {
  const shown = items.slice(0, LISTED).map(describe).join('، ');
  return items.length > LISTED ? shown + '، …' : shown;
}

function fieldPath(path) {
  return path.map((key) => labelFrom(FIELD_LABELS, key, key)).join(' ← ');
}

// A record's status inside a note's «», never "بلا حالة" for a status that is there.
const statusOf = (r) => statusText(r.status, STATUS_LABELS);

// Names what the notes name: an employee by name «…», a record by its employee's name and its day, an
// import entry by its file's name; an employee and an import entry as the state keeps them.
function namer({ employees, sourceArchives }) {
  const nameOf = (e) => (typeof e.name === 'string' && e.name ? e.name : String(e.id ?? ''));
  const names = new Map();
  for (const e of employees) if (!names.has(e.id)) names.set(e.id, nameOf(e));
  const employee = (e) => '«' + nameOf(e) + '»';
  const who = (r) => '«' + (names.get(r.employeeId) ?? String(r.employeeId ?? '')) + '»';
  const record = (r) => who(r) + ' ' + isolate(String(r.date ?? ''));
  const place = (p) => {
    switch (p.kind) {
      case 'settings': return 'الإعدادات';
      case 'day': return 'جدول يوم ' + isolate(p.day);
      case 'employee': return employee(employees[p.index]);
      case 'record': return record(p.record);
      default: {
        const a = sourceArchives[p.index];
        return 'سجل الاستيراد «' + (typeof a.fileName === 'string' && a.fileName ? a.fileName : String(a.id)) + '»';
      }
    }
  };
  return { employee, who, record, place };
}

function mendedNotes(t, dates, ids, name) {
  const notes = [];
  const n = (list) => list.length;
  if (n(t.numbersToText)) notes.push(`حُوّلت ${counted(n(t.numbersToText), 'numberValue')} إلى نص (معرّفات وسجلات مدنية وأرقام وظيفية).`);
  if (n(t.textsToNumber)) notes.push(`حُوّلت ${counted(n(t.textsToNumber), 'textValue')} إلى رقم.`);
  if (n(t.nulls)) notes.push(`تُركت ${counted(n(t.nulls), 'emptyValue')} (null) في حقول غير مطلوبة.`);
  if (n(t.nationals)) notes.push(`كُتب ${counted(n(t.nationals), 'civilNumber')} بالأرقام اللاتينية كما يحفظه نموذج الموظف.`);
  if (t.cut.length) {
    notes.push(`قُصّ ${counted(t.cut.length, 'text')} أطول من الحد الذي يحفظه التطبيق: ` +
      listed(t.cut, (c) => `${name.place(c.place)} (${FIELD_LABELS[c.field]})`) + '.');
  }
  if (t.rewritten.length) {
    notes.push(`كُتب ${counted(t.rewritten.length, 'time')} بالساعة والدقيقة كما تقرؤه شاشة الحضور اليومي: ` +
      listed(t.rewritten, (r) => {
        const field = r.path[r.path.length - 1];
        return `${name.place(r.place)} (${labelFrom(FIELD_LABELS, field, field)} «${isolate(r.from)}» ← ${isolate(r.to)})`;
      }) + '.');
  }
  if (n(t.times)) notes.push(`حُذف الحضور والانصراف من ${counted(n(t.times), 'record', { oblique: true })} لغياب أو إجازة؛ لا تحفظ شاشة الحضور اليومي أوقاتًا لهما.`);
  if (t.intervals.length) {
    notes.push(`حُذف من فترات الاستئذان ما لا تقبله شاشة الحضور اليومي (${counted(t.intervals.length, 'interval')}): ` +
      listed(t.intervals, (i) => `${name.place(i.place)} (${i.why})`) + '.');
  }
  if (t.lists.length) {
    notes.push(`حُذفت فترات استئذان ليست قائمة فترات من ${counted(t.lists.length, 'record', { oblique: true })}، فلا تعرضها شاشة الحضور اليومي ولا يحسبها تقرير: ` +
      listed(t.lists, (l) => `${name.place(l.place)} (${kindName(l.value)}` +
        (typeof l.value === 'string' || typeof l.value === 'number' ? ' ' + storedValueName(l.value) : '') + ')') + '.');
  }
  if (dates.length) {
    notes.push(`كُتب ${counted(dates.length, 'date')} بصيغة الأيام المحفوظة (مثل ${isolate('2026-03-01')}): ` +
      listed(dates, (d) => `${name.place(d.place)} (كُتب «${isolate(d.written)}»)`) + '.');
  }
  notes.push(...idFixNotes(ids.given, ids.changed));
  return notes;
}

// What was left out: records (`records`, takeRecords's leftOut) and days' schedules (`days`, takeSchedules's:
// `leftOut` [day, value] of those that are no schedule, the default's as day '', `repeated` {key, day} of
// those whose day has another, `lost` the days' schedules as stored when they are no table of days).
function leftOutNotes({ employee, day, repeated }, days, name) {
  const notes = [];
  if (employee.length) {
    notes.push(`حُذف ${counted(employee.length, 'record')} بلا موظف، فلا تعرضه شاشة ولا يحسبه تقرير: ` +
      listed(employee, (e) => `${isolate(String(e.raw.date ?? ''))} (${statusOf(e.raw)})`) + '.');
  }
  if (day.length) {
    notes.push(`حُذف ${counted(day.length, 'record')} بتاريخ ليس يومًا من التقويم، فلا تعرضه شاشة ولا يحسبه تقرير: ` +
      listed(day, (e) => `${name.who(e.record)} «${isolate(String(e.raw.date ?? ''))}» (${statusOf(e.raw)})`) + '.');
  }
  if (repeated.length) {
    notes.push(`حُذف ${counted(repeated.length, 'record')} لموظف ويوم لهما سجل آخر بقي مكانه: ` +
      listed(repeated, ({ entry, stays }) => `${name.record(entry.record)} (حُذف «${statusOf(entry.record)}»` +
        (entry.written ? ` المكتوب بتاريخ «${isolate(entry.written)}»` : '') + `، وبقي «${statusOf(stays.record)}»)`) + '.');
  }
  if (days.lost.length) {
    notes.push(`جداول الأيام ليست جدولًا بأيامها (${kindName(days.lost[0])})، فحُذفت وتتبع الأيام كلها الجدول الافتراضي.`);
  }
  const own = days.leftOut.filter(([d]) => d === '');
  if (own.length) {
    notes.push(`جدول الدوام الافتراضي ليس جدولًا (${kindName(own[0][1])})، فأُخذت مكانه أوقات التطبيق الافتراضية: ` +
      `الطابور ${isolate(DEFAULT_SCHEDULE.assembly)}، بداية الدوام ${isolate(DEFAULT_SCHEDULE.start)}، نهاية الدوام ${isolate(DEFAULT_SCHEDULE.end)}.`);
  }
  const other = days.leftOut.filter(([d]) => d !== '');
  if (other.length) {
    notes.push(`حُذف ما ليس جدول دوام من جداول الأيام (${counted(other.length, 'day')})، فيتبع اليوم الجدول الافتراضي: ` +
      listed(other, ([d, value]) => `${isolate(d)} (${kindName(value)})`) + '.');
  }
  if (days.repeated.length) {
    notes.push(`حُذف ${counted(days.repeated.length, 'day')} من جداول الأيام كُتب بصيغة أخرى ليوم له جدول آخر بقي مكانه: ` +
      listed(days.repeated, (r) => `«${isolate(r.key)}» (بقي جدول يوم ${isolate(r.day)})`) + '.');
  }
  return notes;
}

function keptNotes(t, state, name) {
  const notes = [];
  if (t.unreadable.length) {
    notes.push(`في ${counted(t.unreadable.length, 'time', { oblique: true })} ما لا تقرؤه شاشة الحضور اليومي وقتًا، وبقي كما حُفظ حتى يُصحَّح فيها: ` +
      listed(t.unreadable, (u) => `${name.place(u.place)} (${TIME_LABELS[u.path[u.path.length - 1]]} ` +
        (typeof u.value === 'string' ? `«${isolate(u.value)}»` : kindName(u.value)) + ')') + '.');
  }
  if (t.wrong.length) {
    notes.push(`بقيت ${counted(t.wrong.length, 'value')} من غير نوع حقلها كما حُفظت: ` +
      listed(t.wrong, (w) => `${name.place(w.place)} «${fieldPath(w.path)}» (${kindName(w.value)})`) + '.');
  }
  if (t.statuses.length) {
    notes.push(`في ${counted(t.statuses.length, 'record', { oblique: true })} حالة لا تعرفها شاشة الحضور اليومي، وبقيت كما حُفظت حتى تُصحَّح فيها: ` +
      listed(t.statuses, (s) => `${name.place(s.place)} (${statusName(s.value, STATUS_LABELS)})`) + '.');
  }
  const backwards = state.records.filter(backwardsTimes);
  if (backwards.length) {
    notes.push(`في ${counted(backwards.length, 'record', { oblique: true })} انصراف قبل الحضور، وبقي كما حُفظ حتى يُصحَّح أحد الوقتين في شاشة الحضور اليومي: ` +
      listed(backwards, (r) => `${name.record(r)} (الحضور ${isolate(r.arrival)}، الانصراف ${isolate(r.departure)})`) + '.');
  }
  const numbers = state.employees.filter((e) => typeof e.national === 'string' && !isCivilNumber(e.national));
  if (numbers.length) {
    notes.push(`السجل المدني ليس عشرة أرقام لدى ${counted(numbers.length, 'employee', { oblique: true })}، وبقي كما حُفظ حتى يُصحَّح في شاشة الموظفين: ` +
      listed(numbers, (e) => `${name.employee(e)} «${isolate(e.national)}»`) + '.');
  }
  for (const fault of scheduleFaults(state)) {
    const which = fault.day ? `ليوم ${isolate(fault.day)}` : 'الافتراضي';
    const value = typeof fault.value === 'string' ? `«${isolate(fault.value)}»` : kindName(fault.value);
    notes.push(`جدول الدوام ${which} لا توافقه قاعدة الدوام (${FIELD_LABELS[fault.field]} ${value}: ${fault.reason.replace(/\.$/, '')})، وبقي كما حُفظ حتى يُصحَّح في شاشة الإعدادات.`);
  }
  return notes;
}

// --- the intake ---------------------------------------------------------------------------------------------

// The days' schedules taken in: each key read as a record's date is (storedDay), each schedule field by
// field. Of two keys that name one day, the one in the stored form stays, else the later. Gives {days (the
// same object when nothing changed), leftOut: [key, value] of those that are no schedule, repeated: {key, day}
// of those left out for another of their day, written: {place, written} of the keys rewritten}.
function takeSchedules(days, t) {
  const kept = new Map(); // day → {key, place, schedule}
  const leftOut = [];
  const repeated = [];
  const written = [];
  let changed = false;
  for (const [key, schedule] of Object.entries(days)) {
    if (!isPlainObject(schedule)) {
      if (schedule === null) t.nulls.push({ place: STATE_PLACE, path: NO_PATH }); else leftOut.push([key, schedule]);
      changed = true;
      continue;
    }
    const read = storedDay(key);
    const day = isDay(read) ? read : key; // a key that names no day stays as it is
    const place = { kind: 'day', day, kept: true };
    const taken = takeFields(schedule, SCHEDULE, place, NO_PATH, t);
    if (taken !== schedule || day !== key) changed = true;
    const before = kept.get(day);
    if (before && before.key === day) {
      place.kept = false;
      repeated.push({ key, day });
      continue;
    }
    if (before) {
      before.place.kept = false;
      repeated.push({ key: before.key, day });
    }
    kept.set(day, { key, place, schedule: taken });
    if (day !== key) written.push({ place, written: key });
  }
  if (!changed) return { days, leftOut, repeated, written };
  const out = {};
  for (const [day, entry] of kept) out[day] = entry.schedule;
  return { days: out, leftOut, repeated, written };
}

// The items of a kind, each taken field by field; a place in them is named by its position, as the item
// is kept (its name cut, its id given).
function takeItems(list, fields, kind, t) {
  return list.map((item, index) => takeFields(item, fields, { kind, index }, NO_PATH, t));
}

// Each list of the tally with only the entries whose place stays.
function staying(t) {
  const out = {};
  for (const [key, list] of Object.entries(t)) out[key] = list.filter(stays);
  return out;
}

// Takes a state in whole. `raw` is the state as the database or the file holds it: an object (what
// restore.js's gate or the native side's own checks already hold it to). Gives {state, touched, notes, given,
// changed}: the state as the page keeps it (normalised, new objects only where something changed), the row
// keys of the items it changed, left out or moved ({employees, records, sourceArchives}: sets of the old and
// the new keys, for the save that stores the mends), the sentences that say all of it, in order (what was
// mended, what was left out, what was kept as stored), and withItemIds's counts.
export function takeInState(raw) {
  const t = newTally();
  // The settings are taken before the defaults fill them, so that a field left out (a null) is filled as a
  // missing one is, and a second intake finds nothing more to do.
  let rawSettings = isPlainObject(raw.settings) ? raw.settings : {};
  const schedule = rawSettings.schedule;
  const noSchedule = schedule !== undefined && schedule !== null && !isPlainObject(schedule);
  if (noSchedule || schedule === null) {
    if (schedule === null) t.nulls.push({ place: SETTINGS_PLACE, path: ['schedule'] });
    rawSettings = { ...rawSettings };
    delete rawSettings.schedule;
  }
  const settings = takeFields(rawSettings, SETTINGS, SETTINGS_PLACE, NO_PATH, t);
  if (raw.dailySchedules === null) t.nulls.push({ place: STATE_PLACE, path: ['dailySchedules'] });
  // Days' schedules that are no table of days (a list, a text): normalizeState leaves them out.
  const lost = raw.dailySchedules !== undefined && raw.dailySchedules !== null && !isPlainObject(raw.dailySchedules)
    ? [raw.dailySchedules] : [];
  const base = normalizeState({ ...raw, settings });
  const schedules = takeSchedules(base.dailySchedules, t);
  // A default schedule that is no schedule: normalizeState put the application's own in its place.
  if (noSchedule) schedules.leftOut.unshift(['', schedule]);

  const employees = takeItems(base.employees, EMPLOYEE, 'employee', t);
  const sourceArchives = takeItems(base.sourceArchives, ARCHIVE, 'archive', t);
  const ids = withItemIds({ ...base, employees, sourceArchives });
  // A record names its employee by the id the employee had: a numeric one follows it to its text form.
  const numericIds = new Map();
  base.employees.forEach((e, i) => {
    if (typeof e.id === 'number' && !numericIds.has(e.id)) numericIds.set(e.id, ids.state.employees[i].id);
  });
  const taken = takeRecords(base.records, numericIds, t);

  const state = {
    ...base, dailySchedules: schedules.days,
    employees: ids.state.employees, records: taken.records, sourceArchives: ids.state.sourceArchives,
  };
  const name = namer(state);
  const found = staying(t);
  const dates = [
    ...taken.entries.filter((e) => e.written && e.kept).map((e) => ({ place: e, written: e.written })),
    ...schedules.written.filter(stays),
  ];
  const notes = [
    ...mendedNotes(found, dates, ids, name),
    ...leftOutNotes(taken.leftOut, { ...schedules, lost }, name),
    ...keptNotes(found, state, name),
  ];
  return { state, touched: touchedKeys(base, state, taken.entries), notes, given: ids.given, changed: ids.changed };
}

// The row keys a save must write or remove after an intake: of every item that changed, was left out or moved,
// its key as stored and its key now.
function touchedKeys(base, state, entries) {
  const touched = { employees: new Set(), records: new Set(), sourceArchives: new Set() };
  for (const kind of ['employees', 'sourceArchives']) {
    base[kind].forEach((item, i) => {
      const now = state[kind][i];
      if (now === item) return;
      touched[kind].add(itemKey(kind, item));
      touched[kind].add(itemKey(kind, now));
    });
  }
  for (const entry of entries) {
    if (entry.record === entry.raw && entry.kept) continue;
    touched.records.add(itemKey('records', entry.raw));
    if (entry.kept) touched.records.add(itemKey('records', entry.record));
  }
  return touched;
}
