// The application state as the page keeps it (web/docs/state-model.md): one object with the sections
// "settings", "dailySchedules" and any other opaque top-level key, and the three item kinds.

import { asciiDigits } from './digits.js';
import { textBoundError } from './textBounds.js';
import { kindName, personName } from './labels.js';
import { counted } from './counts.js';

export const DATASET = 'school';
export const ITEM_KINDS = ['employees', 'records', 'sourceArchives'];
export const RESERVED_SECTION = '__quorvel_revision';
// Separates employee id and date in a record's row key, as the native store joins them.
export const KEY_SEPARATOR = '\u001f';

export const DEFAULT_SCHEDULE = Object.freeze({ start: '07:00', assembly: '06:45', end: '13:30' });

export const STATUSES = ['present', 'late', 'absent', 'permission', 'leave', 'remote'];
export const PERMISSION_TYPES = ['personal', 'official', 'medical'];
// The permission kinds that the reports count (their columns know only these) and the daily grid offers.
export const COUNTED_PERMISSION_TYPES = Object.freeze(['personal', 'official']);
export const LEAVE_TYPES = ['annual', 'sick', 'emergency', 'official', 'other'];
export const REMOTE_STATES = ['approved', 'awaiting'];

export function isItemKind(key) {
  return ITEM_KINDS.includes(key);
}

export function defaultSettings() {
  return {
    educationOffice: '',
    school: '',
    attendanceOfficer: '',
    principal: '',
    schedule: { ...DEFAULT_SCHEDULE },
  };
}

export function emptyState() {
  return { settings: defaultSettings(), dailySchedules: {}, employees: [], records: [], sourceArchives: [] };
}

// The own row key of an item: "id" for employees and archive entries, employeeId + U+001F + date for
// records. Returns '' when an employee or archive entry has no text id.
export function itemKey(kind, item) {
  if (kind === 'records') {
    const employeeId = typeof item.employeeId === 'string' ? item.employeeId : '';
    const date = typeof item.date === 'string' ? item.date : '';
    return employeeId + KEY_SEPARATOR + date;
  }
  return typeof item.id === 'string' ? item.id : '';
}

export function recordKey(employeeId, date) {
  return employeeId + KEY_SEPARATOR + date;
}

// The employee id and the date of a record's key. A kept date is a real day and never holds the separator,
// while an id from a hand-edited copy may: the key parts at its last separator.
export function recordKeyParts(key) {
  const at = key.lastIndexOf(KEY_SEPARATOR);
  return [key.slice(0, at), key.slice(at + 1)];
}

// Fills what an older or foreign state lacks so that the screens can rely on it; keeps every other key.
export function normalizeState(state) {
  const out = { ...state };
  const defaults = defaultSettings();
  const settings = state.settings && typeof state.settings === 'object' && !Array.isArray(state.settings)
    ? state.settings : {};
  out.settings = { ...defaults, ...settings };
  const schedule = isPlainObject(settings.schedule) ? settings.schedule : {};
  out.settings.schedule = { ...DEFAULT_SCHEDULE, ...schedule };
  if (!out.dailySchedules || typeof out.dailySchedules !== 'object' || Array.isArray(out.dailySchedules)) {
    out.dailySchedules = {};
  }
  for (const kind of ITEM_KINDS) {
    out[kind] = Array.isArray(state[kind]) ? state[kind].filter(isPlainObject) : [];
  }
  delete out[RESERVED_SECTION];
  return out;
}

export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Whether two JSON values are equal as values: objects key by key whatever the order of their keys (a key
// holding undefined counts as absent, as in their JSON text), lists element by element, the rest by ===.
export function sameValue(a, b) {
  if (a === b) return true;
  if (Array.isArray(a)) {
    return Array.isArray(b) && a.length === b.length && a.every((v, i) => sameValue(v, b[i]));
  }
  if (!isPlainObject(a) || !isPlainObject(b)) return false;
  const keys = Object.keys(a).filter((k) => a[k] !== undefined);
  if (keys.length !== Object.keys(b).filter((k) => b[k] !== undefined).length) return false;
  return keys.every((k) => Object.hasOwn(b, k) && sameValue(a[k], b[k]));
}

// Own ids that the page can use as row keys, for the kinds keyed by "id".
const ID_PREFIXES = { employees: 'emp-auto-', sourceArchives: 'archive-auto-' };

// Gives every employee and archive entry a usable own id: a text, not empty, not used by an earlier item of
// its kind. A numeric id becomes its text; an item without a usable id gets prefix + its position (1-based),
// and a repeated id gets "-2", "-3"… behind it, each time the first form no item holds. The same state
// always gets the same ids, so a state whose fixed ids could not be stored gets them again at the next load.
// The first of several items with one id keeps it, and so keeps the records that name that id.
// Returns {state, given, changed}: `given` counts items that had no usable id, `changed` repeated or
// numeric ones; the state is a new object when either is above 0, the one given otherwise.
export function withItemIds(state) {
  let given = 0;
  let changed = 0;
  const out = { ...state };
  for (const [kind, prefix] of Object.entries(ID_PREFIXES)) {
    const items = Array.isArray(state[kind]) ? state[kind] : [];
    const taken = new Set(items.map((item) => item.id).filter((id) => typeof id === 'string' && id !== ''));
    const used = new Set();
    out[kind] = items.map((item, index) => {
      const id = typeof item.id === 'number' && Number.isFinite(item.id) ? String(item.id) : item.id;
      if (typeof id === 'string' && id !== '' && !used.has(id) && (id === item.id || !taken.has(id))) {
        used.add(id);
        if (id === item.id) return item;
        changed += 1;
        return { ...item, id };
      }
      let fresh;
      if (typeof id === 'string' && id !== '') {
        changed += 1;
        fresh = unusedId(id, used, taken);
      } else {
        given += 1;
        fresh = unusedId(prefix + (index + 1), used, taken);
      }
      used.add(fresh);
      return { ...item, id: fresh };
    });
  }
  return given || changed ? { state: out, given, changed } : { state, given, changed };
}

// What withItemIds did, in sentences to show the person (none when it changed nothing).
export function idFixNotes(given, changed) {
  const notes = [];
  if (given) notes.push(`أُعطي ${counted(given, 'item')} بلا معرّف معرّفًا جديدًا.`);
  if (changed) notes.push(`غُيّر المعرّف المكرر أو الرقمي في ${counted(changed, 'item', { oblique: true })}؛ تبقى سجلات الحضور لأول موظف بالمعرّف.`);
  return notes;
}

// `base` when no item holds it, else base + "-2", "-3"… the first that none holds.
function unusedId(base, used, taken) {
  if (!used.has(base) && !taken.has(base)) return base;
  for (let n = 2; ; n += 1) {
    const id = base + '-' + n;
    if (!used.has(id) && !taken.has(id)) return id;
  }
}

// Whether a value has the shape the native side requires of a whole state.
export function stateShapeError(value) {
  if (!isPlainObject(value)) return 'الملف لا يحتوي كائن بيانات.';
  if (!isPlainObject(value.settings)) return 'الملف لا يحتوي الإعدادات.';
  for (const kind of ['employees', 'records']) {
    if (!Array.isArray(value[kind]) || !value[kind].every(isPlainObject)) {
      return kind === 'employees' ? 'قائمة الموظفين في الملف غير صالحة.' : 'سجلات الحضور في الملف غير صالحة.';
    }
  }
  if (value.sourceArchives !== undefined &&
      (!Array.isArray(value.sourceArchives) || !value.sourceArchives.every(isPlainObject))) {
    return 'سجل الاستيراد في الملف غير صالح.';
  }
  return '';
}

// Training identities: the native side refuses to store them in the school's database. Its patch guard
// compares the prefix without regard to ASCII letter case, so the page does too.
const TRAINING_ID_PREFIX = 'fiction-employee-';

function textForm(value) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  return '';
}

export function isTrainingId(id) {
  return textForm(id).toLowerCase().startsWith(TRAINING_ID_PREFIX);
}

export function isTrainingNational(national) {
  const text = textForm(national);
  return [...text].length === 10 && text.startsWith('00000000');
}

export function isTrainingEmployee(employee) {
  return isTrainingId(employee.id) || isTrainingNational(employee.national);
}

// Employees and records of a state that the native side would refuse as training data.
export function trainingIdentities(state) {
  const employees = (state.employees || []).filter(isTrainingEmployee);
  const records = (state.records || []).filter((r) => isTrainingId(r.employeeId));
  return { employees, records };
}

export function newEmployeeId(random = Math.random) {
  let text = '';
  while (text.length < 12) text += Math.floor(random() * 36).toString(36);
  return 'emp-' + Date.now().toString(36) + '-' + text.slice(0, 12);
}

// A civil number in the one form every road stores: a text of ASCII digits, whatever digits it was written
// in and with the spaces around it left out; a number becomes its text. A value of another kind comes back as
// it is. Whether the result is a civil number at all is isCivilNumber's to say.
export function storedNational(value) {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value === 'string') return asciiDigits(value).trim();
  return value;
}

export function isCivilNumber(value) {
  return typeof value === 'string' && /^[0-9]{10}$/.test(value);
}

// The staff form's text fields.
export const FORM_TEXTS = ['name', 'national', 'job', 'specialty', 'employeeNumber'];

// A stored field as the staff form's box shows it: a text or a number as written, none as ''; null for a value
// of another kind (a hand-edited or old copy), which the box does not show as text: it stays as stored until
// the person types in its place (formNote names it beside the empty box).
export function formText(value) {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' || typeof value === 'number' ? String(value).trim() : null;
}

// What the staff form says beside a box over a value of another kind, or ''.
export function formNote(value) {
  return formText(value) === null ? `المحفوظ ${kindName(value)}؛ اكتب ما يحل محله.` : '';
}

// An employee as the staff form gives it: its texts trimmed, the civil and employee numbers in ASCII digits
// whichever digits were typed, the empty optional fields and the default "active" left out. A field of
// another kind that the person did not type over stays as stored.
export function employeeFromForm(fields) {
  const employee = { ...fields };
  for (const key of FORM_TEXTS) employee[key] = formText(employee[key]) ?? employee[key];
  employee.national = storedNational(employee.national);
  if (typeof employee.employeeNumber === 'string') employee.employeeNumber = asciiDigits(employee.employeeNumber);
  for (const key of ['specialty', 'employeeNumber']) if (!employee[key]) delete employee[key];
  if (employee.active !== false) delete employee.active;
  return employee;
}

// Checks an employee before it is stored; returns an Arabic reason or ''. `others` are the other employees.
export function employeeError(employee, others) {
  if (typeof employee.name !== 'string' || !employee.name.trim()) return 'اكتب اسم الموظف.';
  const tooLong = textBoundError('name', employee.name) || textBoundError('job', employee.job);
  if (tooLong) return tooLong;
  const national = employee.national || '';
  if (!isCivilNumber(national)) return 'السجل المدني عشرة أرقام بالضبط.';
  if (isTrainingNational(national)) {
    return 'هذا السجل المدني يبدأ بثمانية أصفار، وهو نمط هويات التدريب؛ لا يقبل التطبيق حفظ هويات تدريبية في قاعدة المدرسة. اكتب السجل المدني الحقيقي للموظف.';
  }
  if (isTrainingId(employee.id)) return 'معرّف الموظف معرّف تدريبي ولا يُحفظ في قاعدة المدرسة.';
  if (typeof employee.job !== 'string' || !employee.job.trim()) return 'اكتب المسمى الوظيفي.';
  for (const other of others) {
    if (other.id === employee.id) return 'معرّف الموظف مستخدم لموظف آخر.';
    if (storedNational(other.national) === national) return 'هذا السجل المدني مسجّل للموظف «' + personName(other) + '».';
  }
  return '';
}

// The month of a "YYYY-MM-DD" date.
export function monthOf(date) {
  return typeof date === 'string' ? date.slice(0, 7) : '';
}
