// Reading a backup file for a restore, before anything changes: the file either becomes a state that the
// native side's whole save takes and the page can show, or is refused with a reason the person can act on.
//
// In order: nesting (counted on the text, before it is parsed), JSON, the state's shape, the counts, every
// field of the state model by its type, the ids, the text bounds, and last the text the save will carry
// (its size, and texts that are not valid Unicode). What is safe to convert is converted and listed in
// `notes`: a numeric id or civil number becomes its text, a civil number in other digits its ASCII digits, a
// numeric text in a number field its number, a null in a field the model does not require is left out, an
// over-long name, job or note is cut, a time with a one-digit hour ("7:30") becomes "07:30", and a record is
// kept as the daily grid keeps it (an absence or leave without times, no permission interval that does not
// end after it starts; intake.js). What only a person can mend on a screen (a departure before the arrival, a
// civil number that is not ten digits) is kept as stored and named, as the load keeps it, so that no copy the
// application made of its own data is refused for it. Every other wrong type, a time that is no time, a
// record without its employee or its date (the key the record is stored and found by), a date that is no
// real day, a second record of one employee and day, and a schedule the settings screen refuses refuse the
// file with the place named.

import { idFixNotes, isCivilNumber, stateShapeError, storedNational, withItemIds } from './model.js';
import { isTime, storedTime, withPaddedTimes } from './attendance.js';
import { isRealDay, keptNotes, mendNotes, repeatedRecords, scheduleFaults, screenRecord } from './intake.js';
import { utf8Length } from './patch.js';
import { boundedText } from './textBounds.js';
import { counted } from './counts.js';
import { labelFrom } from './labels.js';

// The native JSON reader refuses containers nested deeper than this (the whole state object is level 1).
export const NESTING_LIMIT = 512;
// The native whole save refuses a state text of more bytes (UTF-8) or more items than these.
export const STATE_BYTE_LIMIT = 69999999;
export const EMPLOYEE_LIMIT = 50000;
export const RECORD_LIMIT = 1000000;

// The deepest nesting of arrays and objects in a JSON text, counted as the native reader counts it
// (brackets inside texts do not count); stops counting once past `limit`.
export function nestingDepth(text, limit = Infinity) {
  let depth = 0;
  let deepest = 0;
  let inText = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (inText) {
      if (c === 0x5c) i += 1; // backslash: the next character is escaped
      else if (c === 0x22) inText = false;
    } else if (c === 0x22) {
      inText = true;
    } else if (c === 0x5b || c === 0x7b) {
      depth += 1;
      if (depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if (c === 0x5d || c === 0x7d) {
      depth -= 1;
    }
  }
  return deepest;
}

// The field types of the state model (web/docs/state-model.md). 'id': a text; a finite number becomes its
// text. 'text': a text. 'number': a finite number; a text holding one becomes it. 'flag': true or false.
// 'time': a text "HH:MM", or "H:MM" (padded after the check), or '' (no time). 'national': ten digits, as
// a text in any of the page's digits or as a number, stored as ASCII digits. 'day': a real day "YYYY-MM-DD".
// An object describes a nested object's fields; [object] a list of such objects. `name`, `job` and `note`
// are texts with a bound (textBounds.js).
const SCHEDULE = { start: 'time', assembly: 'time', end: 'time' };
const SETTINGS = { educationOffice: 'text', school: 'text', attendanceOfficer: 'text', principal: 'text', schedule: SCHEDULE };
const EMPLOYEE = {
  id: 'id', name: 'name', national: 'national', job: 'job', specialty: 'text', employeeNumber: 'id', active: 'flag',
};
const RECORD = {
  employeeId: 'id', date: 'day', status: 'text', arrival: 'time', departure: 'time', lateMinutes: 'number',
  permission: { type: 'text', intervals: [{ from: 'time', to: 'time' }] },
  leaveType: 'text', remote: 'text', note: 'note', source: 'id', fileTimes: { arrival: 'id', departure: 'id' },
};
const COUNTS = { added: 'number', updated: 'number', duplicate: 'number', conflicting: 'number', invalid: 'number', unmatched: 'number' };
const ARCHIVE = {
  id: 'id', kind: 'text', fileName: 'text', importedAt: 'text', rows: 'number', counts: COUNTS,
  period: { from: 'text', to: 'text' },
};

const LABELS = {
  educationOffice: 'إدارة التعليم', school: 'اسم المدرسة', attendanceOfficer: 'مسؤول الحضور', principal: 'مدير المدرسة',
  schedule: 'الدوام', start: 'بداية الدوام', assembly: 'الطابور', end: 'نهاية الدوام',
  id: 'المعرّف', name: 'الاسم', national: 'السجل المدني', job: 'المسمى الوظيفي', specialty: 'التخصص',
  employeeNumber: 'الرقم الوظيفي', active: 'على رأس العمل', employeeId: 'معرّف الموظف', date: 'التاريخ',
  status: 'الحالة', arrival: 'الحضور', departure: 'الانصراف', lateMinutes: 'دقائق التأخير', permission: 'الاستئذان',
  type: 'النوع', intervals: 'فترات الاستئذان', from: 'من', to: 'إلى', leaveType: 'نوع الإجازة',
  remote: 'العمل عن بعد', note: 'الملاحظة', source: 'المصدر', fileTimes: 'أوقات الملف', kind: 'النوع', fileName: 'اسم الملف',
  importedAt: 'وقت الاستيراد', rows: 'عدد الأسطر', counts: 'الأعداد', period: 'الفترة', added: 'المضاف',
  updated: 'المحدّث', duplicate: 'المكرر', conflicting: 'المتعارض', invalid: 'غير الصالح', unmatched: 'غير المطابق',
};

const EXPECTED = {
  id: 'نصًا', text: 'نصًا', name: 'نصًا', job: 'نصًا', note: 'نصًا', number: 'رقمًا', flag: 'صح أو خطأ',
  time: 'وقتًا بالساعة والدقيقة مثل 07:30', national: 'عشرة أرقام', day: 'يومًا من التقويم مثل 2026-03-01',
};

// The fields that every item of a kind must hold: the key it is stored and found by. Employees and archive
// entries without an id are given one (withItemIds); a record without its employee or date is refused.
const REQUIRED = { records: ['employeeId', 'date'] };

function kindOf(value) {
  if (value === undefined) return 'لا يوجد';
  if (value === null) return 'قيمة فارغة (null)';
  if (Array.isArray(value)) return 'قائمة';
  if (typeof value === 'object') return 'كائن';
  if (typeof value === 'number') return 'رقم';
  if (typeof value === 'boolean') return 'قيمة منطقية';
  return 'نص';
}

class FieldError extends Error {}

// A text as a refusal quotes it: cut after 24 characters.
function quoted(text) {
  return `«${text.length > 24 ? text.slice(0, 24) + '…' : text}»`;
}

// `shown`: what to say the file holds, when more than the kind of value helps (the text of a time).
function refuse(where, path, expected, value, shown = kindOf(value)) {
  const field = path.map((key) => labelFrom(LABELS, key, key)).join(' ← ');
  throw new FieldError(`${where}: الحقل «${field}» يجب أن يكون ${expected}، وفي الملف ${shown}.`);
}

function refuseMissing(where, key, value) {
  throw new FieldError(`${where}: الحقل «${labelFrom(LABELS, key, key)}» مطلوب، وفي الملف ${kindOf(value)}.`);
}

const NUMERIC_TEXT = /^\s*-?\d+(\.\d+)?\s*$/;

// Checks and converts the fields of one object in place; counts what it converted in `tally`.
function checkFields(object, fields, where, path, tally) {
  for (const [key, type] of Object.entries(fields)) {
    if (!Object.hasOwn(object, key)) continue;
    const value = object[key];
    const at = [...path, key];
    if (value === null && key !== 'id') {
      delete object[key];
      tally.nulls += 1;
      continue;
    }
    if (Array.isArray(type)) {
      if (!Array.isArray(value)) refuse(where, at, 'قائمة', value);
      value.forEach((element, i) => {
        if (element === null || typeof element !== 'object' || Array.isArray(element)) refuse(where, [...at, String(i + 1)], 'كائنًا', element);
        checkFields(element, type[0], where, [...at, String(i + 1)], tally);
      });
    } else if (typeof type === 'object') {
      if (typeof value !== 'object' || Array.isArray(value)) refuse(where, at, 'كائنًا', value);
      checkFields(value, type, where, at, tally);
    } else {
      object[key] = checkedValue(type, value, where, at, tally);
    }
  }
}

function checkedValue(type, value, where, at, tally) {
  switch (type) {
    case 'id':
      if (value === null && at[at.length - 1] === 'id') return value; // given a new id below
      if (typeof value === 'number' && Number.isFinite(value)) { tally.numbersToText += 1; return String(value); }
      break;
    case 'number':
      if (typeof value === 'number' && Number.isFinite(value)) return value;
      if (typeof value === 'string' && NUMERIC_TEXT.test(value)) { tally.textsToNumber += 1; return Number(value); }
      break;
    case 'flag':
      if (typeof value === 'boolean') return value;
      break;
    case 'time':
      if (value === '' || isTime(storedTime(value))) return value;
      if (typeof value === 'string') refuse(where, at, EXPECTED.time, value, quoted(value));
      break;
    case 'national': {
      // A civil number in its stored form; a text that is none stays as it is (the staff form asks for ten
      // digits at its next edit) and is named among the notes.
      const text = storedNational(value);
      if (typeof value === 'number' && Number.isFinite(value)) { tally.numbersToText += 1; return text; }
      if (typeof value !== 'string') break;
      if (isCivilNumber(text) && text !== value) tally.nationals += 1;
      return isCivilNumber(text) ? text : value;
    }
    case 'day':
      if (isRealDay(value)) return value;
      if (typeof value === 'string') refuse(where, at, EXPECTED.day, value, quoted(value));
      break;
    case 'name': case 'job': case 'note':
      if (typeof value === 'string') {
        const bounded = boundedText(type, value);
        if (bounded.cut) tally.cut += 1;
        return bounded.text;
      }
      break;
    default:
      break;
  }
  if (typeof value === 'string' && (type === 'id' || type === 'text')) return value;
  return refuse(where, at, EXPECTED[type], value);
}

const PLACES = { employees: 'الموظف رقم ', records: 'سجل الحضور رقم ', sourceArchives: 'سجل الاستيراد رقم ' };
const RECORD_PLACE = (i) => PLACES.records + (i + 1);
const ITEM_FIELDS = { employees: EMPLOYEE, records: RECORD, sourceArchives: ARCHIVE };

function checkState(state, tally) {
  checkFields(state.settings, SETTINGS, 'الإعدادات', [], tally);
  const days = state.dailySchedules;
  if (days === null) {
    delete state.dailySchedules;
    tally.nulls += 1;
  } else if (days !== undefined) {
    if (typeof days !== 'object' || Array.isArray(days)) refuse('جداول الأيام', [], 'كائنًا', days);
    for (const [date, schedule] of Object.entries(days)) {
      if (schedule === null || typeof schedule !== 'object' || Array.isArray(schedule)) refuse('جدول يوم ' + date, [], 'كائنًا', schedule);
      checkFields(schedule, SCHEDULE, 'جدول يوم ' + date, [], tally);
    }
  }
  for (const kind of Object.keys(ITEM_FIELDS)) {
    (state[kind] || []).forEach((item, i) => {
      for (const key of REQUIRED[kind] ?? []) if (item[key] === undefined || item[key] === null) refuseMissing(PLACES[kind] + (i + 1), key, item[key]);
      checkFields(item, ITEM_FIELDS[kind], PLACES[kind] + (i + 1), [], tally);
    });
  }
}

// Holds the records and schedules of a checked state (ids given, times padded) to the screens' rules
// (intake.js): a record is kept as the grid keeps it, counted in `tally`; a second record of one employee and
// day, or a schedule the settings screen refuses, throws a FieldError. What only a person can mend (a
// departure before the arrival) is kept as stored and named in the notes (keptNotes), as the load keeps it.
// Gives the state with the records as kept.
function screenState(state, tally) {
  const records = state.records.map((r) => {
    const held = screenRecord(r);
    if (held.times) tally.times += 1;
    tally.intervals += held.intervals;
    return held.record;
  });
  const [repeated] = repeatedRecords(records);
  if (repeated) {
    const [earlier, later] = repeated;
    const { employeeId, date } = records[later];
    const employee = state.employees.find((e) => e.id === employeeId);
    throw new FieldError(`${RECORD_PLACE(later)}: للموظف «${employee?.name || employeeId}» في يوم ${date} سجل آخر (${RECORD_PLACE(earlier)})، ` +
      'ويُحفظ سجل واحد لكل موظف في كل يوم.');
  }
  const [fault] = scheduleFaults(state);
  if (fault) {
    const where = fault.day ? 'جدول يوم ' + fault.day : 'الإعدادات';
    const field = (fault.day ? [fault.field] : ['schedule', fault.field]).map((key) => labelFrom(LABELS, key, key)).join(' ← ');
    const shown = fault.value === '' ? 'نص فارغ' : typeof fault.value === 'string' ? quoted(fault.value) : kindOf(fault.value);
    throw new FieldError(`${where}: الحقل «${field}» فيه ${shown}؛ ${fault.reason}`);
  }
  return { ...state, records };
}

// A lone UTF-16 surrogate in a text: JSON.stringify writes it as a \udxxx escape (a pair it writes as the
// character itself), and the native reader refuses such an escape. The escape counts only where it is not
// itself behind an escaped backslash.
const LONE_SURROGATE_ESCAPE = /(?:^|[^\\])(?:\\\\)*\\ud[89a-f]/;

function notesOf(tally, ids, padded) {
  const notes = [];
  if (tally.numbersToText) notes.push(`حُوّلت ${counted(tally.numbersToText, 'numberValue')} إلى نص (معرّفات وسجلات مدنية وأرقام وظيفية).`);
  if (tally.textsToNumber) notes.push(`حُوّلت ${counted(tally.textsToNumber, 'textValue')} إلى رقم.`);
  if (tally.nulls) notes.push(`تُركت ${counted(tally.nulls, 'emptyValue')} (null) في حقول غير مطلوبة.`);
  notes.push(...mendNotes({ nationals: tally.nationals, cut: tally.cut }));
  if (padded) notes.push(`كُتب ${counted(padded, 'time')} بساعة من رقم واحد (مثل 7:30) بصيغة الساعتين (07:30).`);
  notes.push(...mendNotes({ times: tally.times, intervals: tally.intervals }));
  return [...notes, ...idFixNotes(ids.given, ids.changed)];
}

// Reads a backup file's text. Returns {error} (an Arabic reason; nothing was changed) or {state, notes}:
// the state to save whole, with what was converted listed in Arabic sentences.
export function readRestoreFile(text) {
  if (nestingDepth(text, NESTING_LIMIT) > NESTING_LIMIT) {
    return { error: `النسخة الاحتياطية متداخلة بأكثر من ${counted(NESTING_LIMIT, 'level')}، ولا يستطيع التطبيق حفظها؛ لم يتغير شيء.` };
  }
  let state;
  try {
    state = JSON.parse(text);
  } catch {
    return { error: 'الملف ليس نسخة احتياطية بصيغة JSON.' };
  }
  const shape = stateShapeError(state);
  if (shape) return { error: shape };
  if (state.employees.length > EMPLOYEE_LIMIT || state.records.length > RECORD_LIMIT) {
    return { error: `النسخة الاحتياطية تتجاوز ما يحفظه التطبيق (${counted(EMPLOYEE_LIMIT, 'employee')} و${counted(RECORD_LIMIT, 'record')}).` };
  }
  delete state.__quorvel_revision;
  const tally = { numbersToText: 0, textsToNumber: 0, nulls: 0, cut: 0, nationals: 0, times: 0, intervals: 0 };
  let ids;
  let times;
  let held;
  try {
    checkState(state, tally);
    ids = withItemIds(state);
    times = withPaddedTimes(ids.state);
    held = screenState(times.state, tally);
  } catch (error) {
    if (error instanceof FieldError) return { error: 'لا تصلح النسخة الاحتياطية للاستعادة. ' + error.message };
    throw error;
  }
  let data;
  try {
    data = JSON.stringify(held);
  } catch {
    return { error: 'تعذّر تجهيز النسخة الاحتياطية للحفظ؛ لم يتغير شيء.' };
  }
  if (LONE_SURROGATE_ESCAPE.test(data)) {
    return { error: 'في النسخة الاحتياطية نص بترميز غير صالح، ولا يستطيع التطبيق حفظه؛ لم يتغير شيء.' };
  }
  if (utf8Length(data) > STATE_BYTE_LIMIT) {
    return { error: 'النسخة الاحتياطية أكبر مما يحفظه التطبيق في مرة واحدة؛ لم يتغير شيء.' };
  }
  return { state: held, notes: [...notesOf(tally, ids, times.padded), ...keptNotes(held)] };
}
