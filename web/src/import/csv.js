// Import of attendance movements from a CSV file (layout in web/docs/csv-import.md).
//
// Each line: identity, date, time, direction. The identity is an employee's civil record number (10 digits)
// or the page's employee id; the date "YYYY-MM-DD" of the Gregorian calendar from 1900 on (see fileDay); the
// time "HH:MM" (24 hours; the forms of normalizeTime but a bare hour); the direction "in" or "out" (also
// "دخول" / "خروج", "حضور" / "انصراف"). A first line is a header only when it holds words and nothing that
// reads as a movement's value (see isHeader).
// Fields are separated by commas (or semicolons, or tabs, detected from the first line); a field may be
// quoted with double quotes, "" inside a quoted field is one quote.
//
// A file that cannot be read as such (not UTF-8, an unclosed quote, a line with another number of fields) is
// refused with the number of the first bad line, and nothing of it is imported. Lines that can be read but
// hold an impossible value are counted as invalid and listed.

import { isPlainObject, isTrainingId, recordKey, storedNational } from '../state/model.js';
import { departureBeforeArrival, isNoTime, isTime, lateMinutes, minutesOf, normalizeTime, scheduleFor } from '../state/attendance.js';
import { asciiDigits } from '../state/digits.js';
import { underSchedule } from '../state/figures.js';
import { TIME_LABELS, personName, plainValue } from '../state/labels.js';
import { isDay } from '../reports/calendar.js';

export class CsvReadError extends Error {
  constructor(line, message) {
    super('السطر ' + line + ': ' + message);
    this.line = line;
    this.reason = message;
  }
}

const DIRECTIONS = new Map([
  ['in', 'in'], ['out', 'out'], ['دخول', 'in'], ['خروج', 'out'], ['حضور', 'in'], ['انصراف', 'out'],
]);

// Decodes the file's bytes; refuses bytes that are not UTF-8 with the line where they first stand.
export function decodeCsvBytes(bytes) {
  const utf8 = new TextDecoder('utf-8', { fatal: true });
  try {
    return utf8.decode(bytes);
  } catch {
    // Line by line, each line ended by LF, CR LF or a lone CR: those bytes never stand inside a character
    // of UTF-8, so the first line that fails on its own is the first that holds a byte of another encoding.
    let line = 1;
    let start = 0;
    for (let i = 0; i <= bytes.length; i += 1) {
      if (i < bytes.length && bytes[i] !== 0x0a && bytes[i] !== 0x0d) continue;
      try {
        utf8.decode(bytes.subarray(start, i));
      } catch {
        break;
      }
      if (bytes[i] === 0x0d && bytes[i + 1] === 0x0a) i += 1;
      line += 1;
      start = i + 1;
    }
    throw new CsvReadError(line, 'الملف ليس نصًا بترميز UTF-8.');
  }
}

// Splits CSV text into lines of fields: [{line, fields}] with 1-based line numbers; empty lines are skipped.
export function parseCsv(text) {
  const body = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  const firstLine = body.split(/\r\n?|\n/, 1)[0] || '';
  const delimiter = [',', ';', '\t'].map((d) => [d, firstLine.split(d).length])
    .sort((a, b) => b[1] - a[1])[0][0];
  const rows = [];
  let line = 1;
  let i = 0;
  while (i < body.length) {
    const start = line;
    const fields = [];
    let field = '';
    let quoted = false;
    let atFieldStart = true;
    for (;;) {
      if (i >= body.length) {
        if (quoted) throw new CsvReadError(start, 'علامة تنصيص لم تُغلق.');
        fields.push(field);
        break;
      }
      const c = body[i];
      if (quoted) {
        if (c === '"') {
          if (body[i + 1] === '"') { field += '"'; i += 2; continue; }
          quoted = false;
          i += 1;
          if (i < body.length && body[i] !== delimiter && body[i] !== '\n' && body[i] !== '\r') {
            throw new CsvReadError(line, 'نص بعد علامة تنصيص مغلقة.');
          }
          continue;
        }
        if (c === '\n' || (c === '\r' && body[i + 1] !== '\n')) line += 1;
        field += c;
        i += 1;
        continue;
      }
      if (c === '"' && atFieldStart) { quoted = true; atFieldStart = false; i += 1; continue; }
      if (c === delimiter) { fields.push(field); field = ''; atFieldStart = true; i += 1; continue; }
      if (c === '\r' || c === '\n') {
        fields.push(field);
        i += c === '\r' && body[i + 1] === '\n' ? 2 : 1;
        line += 1;
        break;
      }
      if (c === '"') throw new CsvReadError(line, 'علامة تنصيص داخل حقل غير منصص.');
      field += c;
      atFieldStart = false;
      i += 1;
    }
    if (!(fields.length === 1 && fields[0].trim() === '')) rows.push({ line: start, fields });
  }
  return rows;
}

// Reads the movements of a CSV text and works out what they change in the state.
// Returns {records, archive, counts, issues, conflicts, refused}: `records` are the new or updated records (to
// be stored together with `archive`), `issues` the lines not used with their reason, `conflicts` the
// employee-days whose stored record keeps what the file contradicts (the whole record, or on a day updated
// otherwise the times of it that are kept back) and `refused` those of which nothing is taken, their
// departure before their arrival in the file (each {employeeId, name, date, lines, reason}). Throws
// CsvReadError for a file that cannot be read.
export function importMovements(text, state, { fileName = '', now = new Date(), archiveId } = {}) {
  // Every employee an identity names, by civil number (in its stored form) and by id: an identity that
  // names two employees matches neither.
  const named = new Map();
  const name = (identity, e) => {
    if (!named.has(identity)) named.set(identity, new Set());
    named.get(identity).add(e);
  };
  for (const e of state.employees) {
    if (typeof e.id === 'string') name(e.id, e);
    const national = storedNational(e.national);
    if (typeof national === 'string' && national) name(national, e);
  }

  const rows = parseCsv(text);
  if (rows.length && isHeader(rows[0].fields, named)) rows.shift();
  if (!rows.length) throw new CsvReadError(1, 'الملف لا يحتوي حركات.');
  for (const row of rows) {
    if (row.fields.length !== 4) {
      throw new CsvReadError(row.line, 'يُنتظر أربعة حقول (الهوية، التاريخ، الوقت، الحركة) ووُجد ' + row.fields.length + '.');
    }
  }

  const counts = { added: 0, updated: 0, duplicate: 0, conflicting: 0, invalid: 0, unmatched: 0 };
  const issues = [];
  const seen = new Set();
  const groups = new Map(); // record key → {employeeId, date, ins: [], outs: []}
  for (const { line, fields } of rows) {
    const [identity, date, rawTime, rawDirection] = fields.map((f) => asciiDigits(f).trim());
    const time = fileTime(rawTime);
    const direction = DIRECTIONS.get(rawDirection.toLowerCase());
    if (!identity || !fileDay(date) || !time || !direction) {
      counts.invalid += 1;
      issues.push({ line, reason: !identity ? 'هوية فارغة' : !fileDay(date) ? dateReason(date)
        : !time ? timeReason(rawTime) : 'نوع حركة غير معروف: ' + quoted(rawDirection) });
      continue;
    }
    const employees = [...(named.get(identity) ?? [])];
    const [employee] = employees;
    if (employees.length > 1) {
      counts.unmatched += 1;
      issues.push({ line, reason: 'هذه الهوية لأكثر من موظف (' + employees.map(personName).join('، ') + '): ' + identity });
      continue;
    }
    if (!employee || isTrainingId(employee.id)) {
      counts.unmatched += 1;
      issues.push({ line, reason: 'لا يوجد موظف بهذه الهوية: ' + (INVISIBLE.test(identity) ? quoted(identity) : identity) });
      continue;
    }
    const movement = employee.id + '|' + date + '|' + time + '|' + direction;
    if (seen.has(movement)) {
      counts.duplicate += 1;
      issues.push({ line, reason: 'حركة مكررة في الملف' });
      continue;
    }
    seen.add(movement);
    const key = recordKey(employee.id, date);
    if (!groups.has(key)) {
      groups.set(key, { employeeId: employee.id, name: personName(employee), date, ins: [], outs: [], lines: [], linesOf: { arrival: [], departure: [] } });
    }
    const group = groups.get(key);
    group[direction === 'in' ? 'ins' : 'outs'].push(time);
    group.lines.push(line);
    group.linesOf[direction === 'in' ? 'arrival' : 'departure'].push(line);
  }

  const id = archiveId || 'import-' + now.getTime().toString(36) + '-' + Math.floor(Math.random() * 1e6).toString(36);
  const existing = new Map();
  for (const r of state.records) existing.set(recordKey(r.employeeId, r.date), r);
  const records = [];
  const conflicts = [];
  const refused = [];
  let from = '';
  let to = '';
  for (const [key, group] of groups) {
    const arrival = group.ins.length ? earliest(group.ins) : '';
    const departure = group.outs.length ? latest(group.outs) : '';
    const own = departureBeforeArrival({ arrival, departure });
    if (own) {
      // The file's own movements of the day disagree: as the daily grid holds such a row, none of them is taken.
      const reason = `الانصراف ${departure} قبل الحضور ${arrival}`;
      refused.push({ employeeId: group.employeeId, name: group.name, date: group.date, lines: group.lines, reason });
      counts.invalid += group.lines.length;
      for (const line of group.lines) issues.push({ line, reason: reason + ' في هذا اليوم، فلم يُستورد منه شيء' });
      continue;
    }
    if (!from || group.date < from) from = group.date;
    if (!to || group.date > to) to = group.date;
    const current = existing.get(key);
    const outcome = merge(current, group, arrival, departure, scheduleFor(state, group.date), id);
    counts[outcome.count] += 1;
    if (outcome.record) records.push(outcome.record);
    if (outcome.reason) {
      // A day updated with some of its times kept back is counted among the conflicts as well.
      if (outcome.count !== 'conflicting') counts.conflicting += 1;
      conflicts.push({ employeeId: group.employeeId, name: group.name, date: group.date, lines: conflictLines(group, outcome.named), reason: outcome.reason });
    }
  }
  issues.sort((a, b) => a.line - b.line);

  const archive = {
    id,
    kind: 'csv-import',
    fileName,
    importedAt: now.toISOString().replace(/\.\d{3}Z$/, 'Z'),
    rows: rows.length,
    counts,
    period: { from, to },
  };
  return { records, archive, counts, issues, conflicts, refused };
}

// Characters that show nothing where a value is shown: format characters (marks of direction, zero-width
// spaces, a byte order mark) and control characters.
const INVISIBLE = /[\p{Cf}\p{Cc}]/u;

// A value of the file inside a sentence: between «», each character of it that shows nothing written as its
// code point in brackets and said, a long value cut.
function quoted(text) {
  const chars = [...text];
  const cut = chars.length > 24 ? [...chars.slice(0, 24), '…'] : chars;
  const hidden = cut.filter((c) => INVISIBLE.test(c)).length;
  const shown = cut.map((c) => (INVISIBLE.test(c) ? '[U+' + c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0') + ']' : c)).join('');
  if (!hidden) return '«' + shown + '»';
  return '«' + shown + '» (' + (hidden === 1 ? 'فيها حرف غير مرئي كُتب هنا برمزه' : 'فيها أحرف غير مرئية كُتبت هنا برموزها') + ')';
}

// Whether the first line is a header: it holds words (a letter in some field) and nothing that reads as a
// movement's value. Its identity is no number and names no employee; no field holds a date (three numbers
// with separators, "16/12/2026" and "1448-07-08" among them) or a time (two or three numbers joined by
// ":"), or is a direction of the import's; and its time has none of a time's shapes (a bare number, or two
// or three numbers with a separator, a time that cannot be read among them). The fields are searched whole,
// so a line that another separator or one pair of quotes keeps in one field is no header either: it is
// refused for its number of fields. Words with a number beside them ("الرقم 1", "التاريخ 2026/12") stay a
// header. Any other first line is a movement, checked and counted as every other line is.
function isHeader(fields, named) {
  const values = fields.map((f) => asciiDigits(f).trim());
  const [identity = '', , time = ''] = values;
  if (!values.some((v) => /\p{L}/u.test(v))) return false;
  if (/^\d+$/.test(identity) || named.has(identity)) return false;
  if (/^\d{1,4}$|^\d{1,2}([:.,\u066b\u061b]\d{1,2}){1,2}$/.test(time)) return false;
  return !values.some((v) => DATE_SHAPE.test(v) || /\d:\d/.test(v) || DIRECTIONS.has(v.toLowerCase()));
}

// Three numbers with separators: a date in any order and calendar ("16/12/2026", "1448-07-08").
const DATE_SHAPE = /\d\s*[/\\.-]\s*\d+\s*[/\\.-]\s*\d/;

// Whether a date of the file is taken: a real day "YYYY-MM-DD" from the year 1900 on. An earlier year is
// no day of the school's records but most often a date of another calendar (a clock set to the Hijri one
// writes 1448-07-08 for 2026-12-17), which stored as it stands would land centuries back where no screen of
// the year looks. Records stored under such a day are left as they are; only the import refuses it.
function fileDay(text) {
  return isDay(text) && Number(text.slice(0, 4)) >= 1900;
}

// Why the date of a line is not taken: with the value, and for a date that would be of the Hijri calendar
// (a year of 1300 to 1599 with a month and a day, in either order) or of a year before 1900, which.
function dateReason(text) {
  const m = /^(\d{4})[/.-](\d{1,2})[/.-](\d{1,2})$/.exec(text) || /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})$/.exec(text);
  const [year, month, day] = !m ? [] : m[1].length === 4 ? [+m[1], +m[2], +m[3]] : [+m[3], +m[2], +m[1]];
  const why = year >= 1300 && year < 1600 && month >= 1 && month <= 12 && day >= 1 && day <= 30 ? ' (قد يكون تاريخًا هجريًا)'
    : isDay(text) ? ' (سنته قبل 1900)' : '';
  return 'تاريخ غير صالح: ' + quoted(text) + why;
}

// A time of the file, as "HH:MM", or null: the forms a person may type (normalizeTime) but a bare hour, since
// a spreadsheet writes 00:15 kept as a number as "15", and a device number in the time column reads as one.
function fileTime(text) {
  return /^\d{1,2}$/.test(text) ? null : normalizeTime(text);
}

// Why the time of a line is not read: with the value, and for a bare number or a minute of one digit, what
// it lacks.
function timeReason(text) {
  const why = /^\d{1,2}$/.test(text) ? ' (عدد بلا دقائق)' : /^\d{1,2}[:.,\u066b\u061b]\d$/.test(text) ? ' (الدقائق فيه برقم واحد)' : '';
  return 'وقت غير صالح: ' + quoted(text) + why;
}

const KEPT_STATUS = { absent: 'غياب', leave: 'إجازة' };

// What of an employee-day of the file its stored record keeps (see merge), as {reason, named}: a stored
// absence or leave (the whole day: `named` null); the times of the file that are not taken, each with the
// stored one (`kept`: [{field, stored, time}]); and, when the file's other times merged with the stored ones
// put the departure before the arrival, those two. `named` lists the fields whose time of the file the
// reason names.
function conflictReason(current, kept, merged) {
  if (KEPT_STATUS[current.status]) return { reason: 'المسجّل لهذا اليوم ' + KEPT_STATUS[current.status], named: null };
  const named = kept.map((k) => k.field);
  const times = departureBeforeArrival(merged);
  if (!times) return { reason: keptReason(kept), named };
  const fromTheFile = (field) => merged[field] !== current[field];
  const said = (field) => `${TIME_LABELS[field]} ${fromTheFile(field) ? 'في الملف' : 'المسجّل'} ${times[field]}`;
  for (const field of ['arrival', 'departure']) if (fromTheFile(field) && !named.includes(field)) named.push(field);
  return { reason: [keptReason(kept), `${said('departure')} قبل ${said('arrival')}`].filter(Boolean).join('، '), named };
}

function keptReason(kept) {
  // A stored time as written (an unreadable "99:99", 1330), any other value by its kind.
  return kept.map(({ field, stored, time }) => `${TIME_LABELS[field]} المسجّل ${plainValue(stored)} وفي الملف ${time}`).join('، ');
}

// The lines of the file a conflict names: those of the times of the file its reason names (`named`: the
// fields), or, where the stored record keeps the whole day (`named` null), every line of the day. In the
// file's order.
function conflictLines(group, named) {
  if (!named?.length) return group.lines;
  return group.lines.filter((line) => named.some((field) => group.linesOf[field].includes(line)));
}

function earliest(times) {
  return times.reduce((a, b) => (minutesOf(b) < minutesOf(a) ? b : a));
}

function latest(times) {
  return times.reduce((a, b) => (minutesOf(b) > minutesOf(a) ? b : a));
}

// Whether the stored record's time `field` came from a file: an import set it ("fileTimes") and no person has
// typed it since. A stored time of which this is not known is a typed one.
function fromFile(record, field) {
  return isPlainObject(record.fileTimes) && typeof record.fileTimes[field] === 'string' && isTime(record[field]);
}

// One employee-day of movements against the stored record, as {count, record, reason, named} (`named`: the
// fields whose time of the file the reason names, conflictReason):
// - no record: added (present, or late after the day's start);
// - a record with the same times: duplicate;
// - a record whose times the file may set (present, late, remote or permission): updated, each time of the
//   file that is missing there (or only spaces) or set by an earlier file taken, and named in "fileTimes".
//   Times that earlier files set and this one gives as well join as the movements of one file would: the
//   earlier arrival and the later departure stand. A time a person typed is never replaced, and holds back
//   only itself; so does a stored value of another kind kept as stored (a number 1330, a list), which only a
//   person may replace. A time of the file not taken (against a typed one, an arrival after one an earlier file
//   set, a departure before such a departure) is named in `reason` with the stored time, and when no time
//   of the day is taken the day is conflicting. The status and the late minutes follow the arrival the day
//   then holds only when it is a time; otherwise they stay as stored (underSchedule);
// - anything else (an absence or leave, or times that would put the departure before the arrival):
//   conflicting, the record stays as it was.
function merge(current, group, arrival, departure, schedule, archiveId) {
  if (!current) {
    const late = lateMinutes(arrival, schedule);
    const record = { employeeId: group.employeeId, date: group.date, status: late > 0 ? 'late' : 'present', lateMinutes: late, source: archiveId };
    const fileTimes = {};
    if (arrival) { record.arrival = arrival; fileTimes.arrival = archiveId; }
    if (departure) { record.departure = departure; fileTimes.departure = archiveId; }
    if (Object.keys(fileTimes).length) record.fileTimes = fileTimes;
    return { count: 'added', record };
  }
  const sameArrival = !arrival || current.arrival === arrival;
  const sameDeparture = !departure || current.departure === departure;
  if (sameArrival && sameDeparture) return { count: 'duplicate', record: null };
  const conflict = (kept, merged = current) => ({ count: 'conflicting', record: null, ...conflictReason(current, kept, merged) });
  if (current.status === 'absent' || current.status === 'leave') return conflict([]);
  // Each time of the file (a stored time it repeats keeps where it came from): taken, or kept back because
  // a person typed the stored one, or because an earlier file's stands (its arrival earlier, its departure later).
  const taken = [];
  const held = [];
  for (const [field, time] of [['arrival', arrival], ['departure', departure]]) {
    const stored = current[field];
    if (!time || stored === time) continue;
    // No time (none, or spaces) is taken; a value of another kind kept as stored (a number, a list) is
    // something a person or an older page wrote there, held as a typed time is until a person corrects it.
    if (isNoTime(stored)) taken.push([field, time]);
    else if (!fromFile(current, field)) held.push({ field, stored, time });
    else if (field === 'arrival' ? minutesOf(time) < minutesOf(stored) : minutesOf(time) > minutesOf(stored)) taken.push([field, time]);
    else held.push({ field, stored, time });
  }
  if (!taken.length) return conflict(held);
  const record = { ...current, source: archiveId };
  const fileTimes = isPlainObject(current.fileTimes) ? { ...current.fileTimes } : {};
  for (const [field, time] of taken) {
    record[field] = time;
    fileTimes[field] = archiveId;
  }
  record.fileTimes = fileTimes;
  if (departureBeforeArrival(record)) return conflict(held, record);
  // The status and the late minutes as the grid keeps them: worked out from an arrival that is a time, and
  // otherwise as stored (a day stored late with no arrival to count from, or one that cannot be read, stays late).
  return { count: 'updated', record: underSchedule(record, schedule), reason: held.length ? keptReason(held) : '', named: held.map((k) => k.field) };
}
