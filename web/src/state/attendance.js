// Daily attendance: the day's schedule, times typed by a person, lateness, and the edits of one record.

import { COUNTED_PERMISSION_TYPES, DEFAULT_SCHEDULE, LEAVE_TYPES, PERMISSION_TYPES, REMOTE_STATES, STATUSES, isPlainObject } from './model.js';
import { asciiDigits } from './digits.js';
import { textBoundError } from './textBounds.js';
import { isolate } from './labels.js';

const TIME = /^([01][0-9]|2[0-3]):([0-5][0-9])$/;

export function isTime(text) {
  return typeof text === 'string' && TIME.test(text);
}

// Minutes after midnight of "HH:MM", or NaN for anything else: a stored list or object that would read as a
// time once made a text (["07:00"]) is no time either.
export function minutesOf(text) {
  const m = typeof text === 'string' ? TIME.exec(text) : null;
  return m ? Number(m[1]) * 60 + Number(m[2]) : NaN;
}

// Whether a stored arrival or departure is no time at all: none, or a text of spaces, which the grid's box
// shows empty and every road keeps as no time. Any other value, a time or not, is something stored there.
export function isNoTime(value) {
  return value === undefined || value === null || (typeof value === 'string' && value.trim() === '');
}

// What a person types into a time field, as "HH:MM": "7:05" (also "7.05", "7,05", "7٫05"), "0705", "705",
// "7" and Arabic-Indic digits are accepted; '' stays '' (no time); anything else gives null. A minute of one
// digit ("7:3", "13.5") is no time: a spreadsheet writes 7.30 kept as a number as "7.3", so the digit does not
// say which minute was meant, and no road guesses one.
export function normalizeTime(input) {
  const text = asciiDigits(input).trim()
    .replace(/[.\u066b\u061b٫,]/g, ':');
  if (text === '') return '';
  let h;
  let m;
  let match = /^(\d{1,2}):(\d{2})$/.exec(text);
  if (match) { h = Number(match[1]); m = Number(match[2]); }
  else if ((match = /^(\d{1,2})$/.exec(text))) { h = Number(match[1]); m = 0; }
  else if ((match = /^(\d{1,2})(\d{2})$/.exec(text))) { h = Number(match[1]); m = Number(match[2]); }
  else return null;
  if (h > 23 || m > 59) return null;
  return String(h).padStart(2, '0') + ':' + String(m).padStart(2, '0');
}

// The schedule of a day: its own entry in "dailySchedules", else the default of the settings.
export function scheduleFor(state, date) {
  const own = state.dailySchedules && state.dailySchedules[date];
  const base = { ...DEFAULT_SCHEDULE, ...((state.settings && state.settings.schedule) || {}) };
  return own ? { ...base, ...own } : base;
}

// The first rule of a day's schedule that `schedule` breaks, as {field, reason} (the field that breaks it and
// the settings screen's sentence), or null. Every road that stores a schedule holds it to these rules.
export function scheduleProblem(schedule) {
  for (const key of ['assembly', 'start', 'end']) {
    if (!isTime(schedule[key])) return { field: key, reason: 'أوقات الدوام تُكتب بالساعة والدقيقة مثل 07:00.' };
  }
  if (minutesOf(schedule.assembly) > minutesOf(schedule.start)) return { field: 'assembly', reason: 'وقت الطابور يسبق بداية الدوام أو يساويها.' };
  if (minutesOf(schedule.end) <= minutesOf(schedule.start)) return { field: 'end', reason: 'نهاية الدوام بعد بدايته.' };
  return null;
}

export function scheduleError(schedule) {
  return scheduleProblem(schedule)?.reason ?? '';
}

// Whether a permission interval is one the grid stores: both ends are "HH:MM" times and it ends after it starts.
export function isInterval(from, to) {
  return isTime(from) && isTime(to) && minutesOf(to) > minutesOf(from);
}

// Whether a record of this status keeps an arrival and a departure: an absence or a leave keeps none.
export function keepsTimes(status) {
  return status !== 'absent' && status !== 'leave';
}

// Minutes after the day's assembly start at arrival (lateness is counted from the assembly, the time that
// the reports print beside it); 0 when on time or without an arrival.
export function lateMinutes(arrival, schedule) {
  const a = minutesOf(arrival);
  const s = minutesOf(schedule.assembly);
  if (Number.isNaN(a) || Number.isNaN(s)) return 0;
  return Math.max(0, a - s);
}

// The first two of `intervals` ({from, to} in "HH:MM") that share a minute, as [earlier, later] in the order
// of their starts; null when none do. Two intervals where one ends as the other starts share none.
export function overlappingIntervals(intervals) {
  const sorted = intervals.filter((i) => isInterval(i?.from, i?.to))
    .sort((a, b) => minutesOf(a.from) - minutesOf(b.from));
  let widest = null; // of the intervals so far, the one that ends last
  for (const interval of sorted) {
    if (widest && minutesOf(interval.from) < minutesOf(widest.to)) return [widest, interval];
    if (!widest || minutesOf(interval.to) > minutesOf(widest.to)) widest = interval;
  }
  return null;
}

// "08:00-09:30، 11:00-11:15" → [{from, to}, …]; throws an Arabic message for anything unreadable, and for
// two intervals that overlap (a minute of permission is counted once, so it is typed once), naming both.
export function parseIntervals(text) {
  const out = [];
  for (const piece of String(text || '').split(/[,،;؛\n]+/)) {
    const trimmed = piece.trim();
    if (!trimmed) continue;
    const parts = trimmed.split(/\s*(?:-|–|إلى)\s*/);
    if (parts.length !== 2) throw new Error('اكتب فترة الاستئذان هكذا: 08:00-09:30');
    const from = normalizeTime(parts[0]);
    const to = normalizeTime(parts[1]);
    if (!from || !to) throw new Error('وقت غير مفهوم في فترة الاستئذان: ' + trimmed);
    if (!isInterval(from, to)) throw new Error('نهاية الفترة بعد بدايتها: ' + trimmed);
    out.push({ from, to });
  }
  const overlap = overlappingIntervals(out);
  if (overlap) {
    const [a, b] = overlap.map((i) => isolate(i.from + '-' + i.to));
    throw new Error(`تتداخل فترتا الاستئذان ${a} و${b}؛ اكتب كل وقت من الاستئذان في فترة واحدة.`);
  }
  return out;
}

// The intervals as the grid's box shows them; a stored value that is no list of {from, to} shows as none.
export function formatIntervals(intervals) {
  return (Array.isArray(intervals) ? intervals : []).filter(isPlainObject).map((i) => i.from + '-' + i.to).join('، ');
}

// A record after one field was edited. Keeps the fields of the status and drops those of other statuses;
// an arrival after the day's assembly start turns "present" into "late" and an arrival on time turns "late" back.
export function editRecord(record, field, value, schedule) {
  const next = { ...record };
  switch (field) {
    case 'status':
      if (!STATUSES.includes(value)) throw new Error('حالة غير معروفة');
      next.status = value;
      break;
    case 'arrival':
    case 'departure': {
      const time = normalizeTime(value);
      if (time === null) throw new Error('اكتب الوقت بالساعة والدقيقة مثل 07:15');
      if (time) next[field] = time; else delete next[field];
      break;
    }
    case 'permissionType':
      if (!PERMISSION_TYPES.includes(value)) throw new Error('نوع استئذان غير معروف');
      // Only the kinds that the reports count are given anew; a stored record of another kind keeps its own.
      if (!COUNTED_PERMISSION_TYPES.includes(value) && value !== next.permission?.type) {
        throw new Error('يُسجَّل الاستئذان شخصيًا أو رسميًا، وهما النوعان اللذان تحتسبهما التقارير.');
      }
      next.permission = { ...(next.permission || { intervals: [] }), type: value };
      break;
    case 'intervals': {
      // The stored kind stays, an empty or missing one too, until the person picks another.
      const own = next.permission && typeof next.permission === 'object' ? next.permission : { type: 'personal' };
      next.permission = { ...own, intervals: parseIntervals(value) };
      break;
    }
    case 'leaveType':
      if (!LEAVE_TYPES.includes(value)) throw new Error('نوع إجازة غير معروف');
      next.leaveType = value;
      break;
    case 'remote':
      if (!REMOTE_STATES.includes(value)) throw new Error('حالة عمل عن بعد غير معروفة');
      next.remote = value;
      break;
    case 'note': {
      const tooLong = textBoundError('note', String(value ?? ''));
      if (tooLong) throw new Error(tooLong);
      if (value) next.note = String(value); else delete next.note;
      break;
    }
    default:
      throw new Error('حقل غير معروف: ' + field);
  }
  return settle(next, schedule, field);
}

function settle(record, schedule, field) {
  const late = lateMinutes(record.arrival, schedule);
  if (field === 'arrival' || field === 'status') {
    if (record.status === 'present' && late > 0 && field === 'arrival') record.status = 'late';
    if (record.status === 'late' && record.arrival && late === 0) record.status = 'present';
  }
  record.lateMinutes = record.status === 'late' || record.status === 'present' ? late : 0;
  if (record.status !== 'permission') delete record.permission;
  else if (!record.permission) record.permission = { type: 'personal', intervals: [] };
  if (record.status !== 'leave') delete record.leaveType;
  else if (!record.leaveType) record.leaveType = 'annual';
  if (record.status !== 'remote') delete record.remote;
  else if (!record.remote) record.remote = 'awaiting';
  if (!keepsTimes(record.status)) {
    delete record.arrival;
    delete record.departure;
    record.lateMinutes = 0;
  }
  record.source = 'manual';
  keepFileTimes(record, field);
  return record;
}

// The times of a record that a file set, under "fileTimes" ({arrival, departure}: the id of the import that
// set each), after an edit of `field`: a time the person typed, and one the record no longer holds, came from
// no file; the others keep their import. A later import may replace only the times listed there.
function keepFileTimes(record, field) {
  if (record.fileTimes === undefined) return;
  const times = isPlainObject(record.fileTimes) ? { ...record.fileTimes } : {};
  for (const key of Object.keys(times)) if (key === field || !isTime(record[key])) delete times[key];
  if (Object.keys(times).length) record.fileTimes = times; else delete record.fileTimes;
}

// The record that one edit of the daily grid stores, or null when it stores nothing. A row without a record
// takes its status from the edit: the status chosen, or for a time typed into it "present", which an arrival
// after the assembly start makes "late" by the same rule as any other arrival; an empty time (or a note)
// typed into such a row stores nothing. Throws an Arabic message for a value that cannot be stored.
export function entryRecord(current, employeeId, date, field, value, schedule) {
  if (!current) {
    if (field === 'arrival' || field === 'departure') {
      const time = normalizeTime(value);
      if (time === '') return null;
    } else if (field !== 'status' || !value) {
      return null;
    }
  }
  const base = current || newRecord(employeeId, date, field === 'status' ? value : 'present');
  return editRecord(base, field, value, schedule);
}

// The two times of a record whose departure comes before its arrival, as {arrival, departure}; null for any
// other record: a departure equal to the arrival or after it, one of the two missing, or a stored value
// that is no "HH:MM" time.
export function departureBeforeArrival(record) {
  const arrival = record?.arrival;
  const departure = record?.departure;
  if (!isTime(arrival) || !isTime(departure) || minutesOf(departure) >= minutesOf(arrival)) return null;
  return { arrival, departure };
}

// The record a row of the daily grid shows and stores: the fields a person typed into it and has not
// stored (`typed`: field → the value as typed, in the order each was last typed) laid one by one over the
// stored record as it is now (or over no record), each as its edit would change it (entryRecord). A typed
// field that no record takes while there is none (a note typed before the times, when the record beneath
// is gone since) is laid once the typed fields after it have made one, so that the row neither shows nor
// stores the times without it. A typed field that what it is laid over refuses (a permission kind the
// record does not hold) is passed over. The stored record itself when nothing is typed.
export function laidRecord(stored, typed, employeeId, date, schedule) {
  let record = stored || null;
  const waiting = []; // typed over no record, in their order
  const lay = (field, value) => {
    try {
      return entryRecord(record, employeeId, date, field, value, schedule);
    } catch {
      return null; // passed over, as above
    }
  };
  for (const [field, value] of Object.entries(typed || {})) {
    const next = lay(field, value);
    if (next) record = next;
    else if (!record) waiting.push([field, value]);
  }
  if (record) for (const [field, value] of waiting) record = lay(field, value) ?? record;
  return record;
}

// One edit of a row of the daily grid. `row` holds the row's stored record (or null) and the fields typed
// into it that are not stored (`typed`, as laidRecord takes them, or null). An edit that leaves the row's
// departure before its arrival stores nothing and is kept with the other typed fields (a field typed again
// replaces its earlier value); an edit that makes the times agree stores the typed fields and this edit laid
// over the stored record as it is then, so a change made beneath the row meanwhile (an import, a purge) is
// kept. Gives {put, remove, typed}: the record to store (or null), whether to remove the stored one (the
// status emptied) and the typed fields the row holds after the edit (or null). A stored record whose times
// disagree (from a restored or imported file) is never changed by an edit that leaves them so. Throws as
// entryRecord does.
export function rowEdit(row, employeeId, date, field, value, schedule) {
  if (field === 'status' && value === '') return { put: null, remove: Boolean(row.stored), typed: null };
  const others = { ...row.typed };
  delete others[field];
  const next = entryRecord(laidRecord(row.stored, others, employeeId, date, schedule), employeeId, date, field, value, schedule);
  if (next && departureBeforeArrival(next)) return { put: null, remove: false, typed: { ...others, [field]: value } };
  return { put: next, remove: false, typed: null };
}

// A row of the daily grid as it is shown, given as rowEdit takes it: {record, typed}, the record the row
// shows and the typed fields it still holds. A row is held while its typed fields laid over the stored record
// as it is now leave its departure before its arrival; once a change beneath them (an import, a purge, a new
// schedule) leaves nothing to hold, the typed fields are let go and the row shows what is stored.
export function shownRow(row, employeeId, date, schedule) {
  if (!row.typed) return { record: row.stored || null, typed: null };
  const record = laidRecord(row.stored, row.typed, employeeId, date, schedule);
  return departureBeforeArrival(record) ? { record, typed: row.typed } : { record: row.stored || null, typed: null };
}

export function newRecord(employeeId, date, status = 'present') {
  return { employeeId, date, status, lateMinutes: 0, source: 'manual' };
}
