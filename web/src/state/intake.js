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
//   "05/11/2026", "2026-11-05T00:00:00": "2026-11-05"), an absence's or a leave's times and permission
//   intervals that do not end after they start (dropped, as the grid keeps such records), missing or repeated
//   ids of employees and import entries (model.js withItemIds), and a record's numeric employee id (its
//   employee's id, converted as the employee's was);
// - left out, and named: a record without an employee or a real day (no screen shows it, no report counts
//   it, no removal could reach it), every record of an employee and day but one, and a day's schedule that is
//   no schedule;
// - kept as stored, and named, since only a person can mend it on a screen: a time the grid cannot read, a
//   value of another kind than its field's, a departure before the arrival (the grid shows the row held with
//   its warning), a civil number that is not ten digits (the staff form asks for ten), and a schedule the
//   settings screen refuses.
// Of two records of one employee and day, the one that stays is the one the screens showed: a record stored
// under its own key wins over one whose key had to be mended (the grid never showed that one under it), and
// of two alike the later wins (the grid's index kept the later).

import { isDay, parseDay } from '../reports/calendar.js';
import { STATUS_LABELS } from '../reports/records.js';
import { departureBeforeArrival, isInterval, isTime, keepsTimes, normalizeTime, scheduleFor, scheduleProblem } from './attendance.js';
import { counted } from './counts.js';
import { TIME_LABELS, isolate, labelFrom } from './labels.js';
import {
  DEFAULT_SCHEDULE, idFixNotes, isCivilNumber, isPlainObject, itemKey, normalizeState, storedNational, withItemIds,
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

// What kind of value a note names where a field holds another kind than its own.
function kindOf(value) {
  if (value === undefined) return 'لا يوجد';
  if (value === null) return 'قيمة فارغة (null)';
  if (Array.isArray(value)) return 'قائمة';
  if (typeof value === 'object') return 'كائن';
  if (typeof value === 'number') return 'رقم';
  if (typeof value === 'boolean') return 'قيمة منطقية';
  return 'نص';
}

// A record's date as the intake keeps it: a real day "YYYY-MM-DD" as it is; a text that names one in a form
// the grid's day field reads ("2026-11-4", "05/11/2026", "2026/11/05", Arabic-Indic digits, spaces around it)
// or as a timestamp of that day ("2026-11-05T00:00:00", the day as written) as that day; any other value as
// it is.
function storedDay(value) {
  if (typeof value !== 'string' || isDay(value)) return value;
  const stamp = /^\s*(\d{4}-\d{2}-\d{2})T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?\s*$/.exec(value);
  return (stamp && isDay(stamp[1]) ? stamp[1] : parseDay(value)) ?? value;
}

// A record as the daily grid keeps it: an absence or a leave without an arrival, a departure or late
// minutes, a permission with only the intervals that end after they start. Gives {record, times,
// intervals}: the record (the one given when nothing changed), whether its times were left out, and how
// many intervals were.
function screenRecord(record) {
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

function newTally() {
  return {
    numbersToText: 0, textsToNumber: 0, nulls: 0, nationals: 0, times: 0, intervals: 0,
    cut: [], // {place, field}
    rewritten: [], // {place, field, from, to}: times read as the grid reads them
    unreadable: [], // {place, field, value}: arrivals and departures the grid cannot read
    wrong: [], // {place, path, value}: values of another kind than their field's
  };
}

// A place a note names: `kind` 'settings', 'day' (a day's schedule, `day`), 'employee' or 'archive' (`index`
// in its list) or 'record' (takeRecord's entry, `record` as kept). Described only when a note lists it
// (namer).
const SETTINGS_PLACE = Object.freeze({ kind: 'settings' });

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
    t.nulls += 1;
    return DROP;
  }
  if (Array.isArray(type)) {
    if (!Array.isArray(value)) return wrongKind(value, place, path, t);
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
      if (typeof value === 'number' && Number.isFinite(value)) { t.numbersToText += 1; return String(value); }
      break;
    case 'text':
      if (typeof value === 'string') return value;
      break;
    case 'number':
      if (typeof value === 'number' && Number.isFinite(value)) return value;
      if (typeof value === 'string' && /^\s*-?\d+(\.\d+)?\s*$/.test(value)) { t.textsToNumber += 1; return Number(value); }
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
        if (bounded.cut) t.cut.push({ place, field: type });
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
      if (time !== value) t.rewritten.push({ place, field: path[path.length - 1], from: value, to: time });
      return time;
    }
  }
  if (type === 'time') t.unreadable.push({ place, field: path[path.length - 1], value });
  return value;
}

function takeNational(value, place, path, t) {
  if (typeof value === 'number' && Number.isFinite(value)) { t.numbersToText += 1; return storedNational(value); }
  if (typeof value !== 'string') return wrongKind(value, place, path, t);
  // A text that is no civil number even in its stored form stays as it is (the staff form asks for ten
  // digits at its next edit) and is named among the notes.
  const text = storedNational(value);
  if (!isCivilNumber(text)) return value;
  if (text !== value) t.nationals += 1;
  return text;
}

// --- records ------------------------------------------------------------------------------------------------

// A record taken in, which is also the place its notes name: {kind: 'record', raw (as stored), record (as
// kept), mended (its key had to be mended), out ('' or why it is left out: 'employee', 'day'), written (the
// date as stored, when it was rewritten), kept (whether it stays: set by takeRecords)}.
function takeRecord(raw, numericIds, t) {
  const entry = { kind: 'record', raw, record: raw, mended: false, out: '', written: '', kept: false };
  let employeeId = raw.employeeId;
  if (typeof employeeId === 'number' && Number.isFinite(employeeId)) {
    employeeId = numericIds.get(employeeId) ?? String(employeeId);
    t.numbersToText += 1;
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
  if (screened.times) t.times += 1;
  t.intervals += screened.intervals;
  entry.record = screened.record;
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

const statusOf = (r) => labelFrom(STATUS_LABELS, r.status, 'بلا حالة');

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
  if (t.numbersToText) notes.push(`حُوّلت ${counted(t.numbersToText, 'numberValue')} إلى نص (معرّفات وسجلات مدنية وأرقام وظيفية).`);
  if (t.textsToNumber) notes.push(`حُوّلت ${counted(t.textsToNumber, 'textValue')} إلى رقم.`);
  if (t.nulls) notes.push(`تُركت ${counted(t.nulls, 'emptyValue')} (null) في حقول غير مطلوبة.`);
  if (t.nationals) notes.push(`كُتب ${counted(t.nationals, 'civilNumber')} بالأرقام اللاتينية كما يحفظه نموذج الموظف.`);
  if (t.cut.length) {
    notes.push(`قُصّ ${counted(t.cut.length, 'text')} أطول من الحد الذي يحفظه التطبيق: ` +
      listed(t.cut, (c) => `${name.place(c.place)} (${FIELD_LABELS[c.field]})`) + '.');
  }
  if (t.rewritten.length) {
    notes.push(`كُتب ${counted(t.rewritten.length, 'time')} بالساعة والدقيقة كما تقرؤه شاشة الحضور اليومي: ` +
      listed(t.rewritten, (r) => `${name.place(r.place)} (${labelFrom(FIELD_LABELS, r.field, r.field)} «${isolate(r.from)}» ← ${isolate(r.to)})`) + '.');
  }
  if (t.times) notes.push(`حُذف الحضور والانصراف من ${counted(t.times, 'record', { oblique: true })} لغياب أو إجازة؛ لا تحفظ شاشة الحضور اليومي أوقاتًا لهما.`);
  if (t.intervals) notes.push(`حُذف ما لا ينتهي بعد بدايته من فترات الاستئذان (${counted(t.intervals, 'interval')})؛ لا تقبله شاشة الحضور اليومي.`);
  if (dates.length) {
    notes.push(`كُتب ${counted(dates.length, 'date')} بصيغة الأيام المحفوظة (مثل ${isolate('2026-03-01')}): ` +
      listed(dates, (e) => `${name.record(e.record)} (كُتب «${isolate(e.written)}»)`) + '.');
  }
  notes.push(...idFixNotes(ids.given, ids.changed));
  return notes;
}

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
  const own = days.filter(([d]) => d === '');
  if (own.length) {
    notes.push(`جدول الدوام الافتراضي ليس جدولًا (${kindOf(own[0][1])})، فأُخذت مكانه أوقات التطبيق الافتراضية: ` +
      `الطابور ${isolate(DEFAULT_SCHEDULE.assembly)}، بداية الدوام ${isolate(DEFAULT_SCHEDULE.start)}، نهاية الدوام ${isolate(DEFAULT_SCHEDULE.end)}.`);
  }
  const other = days.filter(([d]) => d !== '');
  if (other.length) {
    notes.push(`حُذف ما ليس جدول دوام من جداول الأيام (${counted(other.length, 'day')})، فيتبع اليوم الجدول الافتراضي: ` +
      listed(other, ([d, value]) => `${isolate(d)} (${kindOf(value)})`) + '.');
  }
  return notes;
}

function keptNotes(t, state, name) {
  const notes = [];
  if (t.unreadable.length) {
    notes.push(`في ${counted(t.unreadable.length, 'time', { oblique: true })} ما لا تقرؤه شاشة الحضور اليومي وقتًا، وبقي كما حُفظ حتى يُصحَّح فيها: ` +
      listed(t.unreadable, (u) => `${name.place(u.place)} (${TIME_LABELS[u.field]} ` +
        (typeof u.value === 'string' ? `«${isolate(u.value)}»` : kindOf(u.value)) + ')') + '.');
  }
  if (t.wrong.length) {
    notes.push(`بقيت ${counted(t.wrong.length, 'value')} من غير نوع حقلها كما حُفظت: ` +
      listed(t.wrong, (w) => `${name.place(w.place)} «${fieldPath(w.path)}» (${kindOf(w.value)})`) + '.');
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
    const value = typeof fault.value === 'string' ? `«${isolate(fault.value)}»` : kindOf(fault.value);
    notes.push(`جدول الدوام ${which} لا توافقه قاعدة الدوام (${FIELD_LABELS[fault.field]} ${value}: ${fault.reason.replace(/\.$/, '')})، وبقي كما حُفظ حتى يُصحَّح في شاشة الإعدادات.`);
  }
  return notes;
}

// --- the intake ---------------------------------------------------------------------------------------------

function takeSchedules(days, t) {
  const out = {};
  const leftOut = [];
  let changed = false;
  for (const [day, schedule] of Object.entries(days)) {
    if (!isPlainObject(schedule)) {
      if (schedule === null) t.nulls += 1; else leftOut.push([day, schedule]);
      changed = true;
      continue;
    }
    out[day] = takeFields(schedule, SCHEDULE, { kind: 'day', day }, NO_PATH, t);
    if (out[day] !== schedule) changed = true;
  }
  return { days: changed ? out : days, leftOut };
}

// The items of a kind, each taken field by field; a place in them is named by its position, as the item
// is kept (its name cut, its id given).
function takeItems(list, fields, kind, t) {
  return list.map((item, index) => takeFields(item, fields, { kind, index }, NO_PATH, t));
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
    if (schedule === null) t.nulls += 1;
    rawSettings = { ...rawSettings };
    delete rawSettings.schedule;
  }
  const settings = takeFields(rawSettings, SETTINGS, SETTINGS_PLACE, NO_PATH, t);
  if (raw.dailySchedules === null) t.nulls += 1;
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
  const dates = taken.entries.filter((e) => e.written && e.kept);
  const notes = [
    ...mendedNotes(t, dates, ids, name),
    ...leftOutNotes(taken.leftOut, schedules.leftOut, name),
    ...keptNotes(t, state, name),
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
