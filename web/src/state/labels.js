// The Arabic names of the leave and permission kinds, one table for the screens and the reports alike.

// A file name, a path, a time or a date inside an Arabic sentence, between the marks of a left-to-right
// isolate: read as written where the text is shown plainly, and shown by the page as such (ui/dom.js).
export const isolate = (text) => '\u2066' + text + '\u2069';

// The names of a record's two times, as the grid's columns and every sentence about them name them.
export const TIME_LABELS = Object.freeze({ arrival: 'الحضور', departure: 'الانصراف' });

export const PERMISSION_LABELS = Object.freeze({ personal: 'شخصي', official: 'رسمي', medical: 'طبي' });

export const LEAVE_LABELS = Object.freeze({
  annual: 'إجازة سنوية', sick: 'إجازة مرضية', emergency: 'إجازة اضطرارية', official: 'إجازة رسمية', other: 'إجازة أخرى',
});

// The name that `table` gives `key`, or `fallback`: only the table's own entries count, so a stored text
// such as "toString" or "constructor" is no name (it would otherwise give a function of every object).
export function labelFrom(table, key, fallback) {
  return typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : fallback;
}

// The name of a permission kind: its own for a kind this system knows; every other stored type (a restored
// file can hold any text, or none) is `unknown`, its raw text never shown as a kind's name.
export function permissionLabel(kind, unknown = 'غير محدد') {
  return labelFrom(PERMISSION_LABELS, kind, unknown);
}

// A permission kind that the reports do not count, named as the daily grid lists it and its counter line
// counts it apart.
export function uncountedPermissionLabel(kind) {
  return `${permissionLabel(kind)} (لا يُحتسب في كشف الاستئذانات)`;
}

// The kind of a stored value, as a sentence names a value of another kind than its field's.
export function kindName(value) {
  if (value === undefined) return 'لا يوجد';
  if (value === null) return 'قيمة فارغة (null)';
  if (Array.isArray(value)) return 'قائمة';
  if (typeof value === 'object') return 'كائن';
  if (typeof value === 'number') return 'رقم';
  if (typeof value === 'boolean') return 'قيمة منطقية';
  return 'نص';
}

// A stored value inside a sentence: a text or a number as written, between «» and in a left-to-right isolate;
// any other value by its kind.
export function storedValueName(value) {
  return typeof value === 'string' || typeof value === 'number' ? `«${isolate(String(value))}»` : kindName(value);
}

// A record's status as a sentence names it where it stands between «» of its own: the name `labels` gives a
// status the screens know; none (a record without one) "بلا حالة"; another text or a number as written, in a
// left-to-right isolate; any other stored value by its kind.
export function statusText(status, labels) {
  if (status === undefined || status === null) return 'بلا حالة';
  const known = labelFrom(labels, status, null);
  if (known !== null) return known;
  return typeof status === 'string' || typeof status === 'number' ? isolate(String(status)) : kindName(status);
}

// A record's status inside a sentence: statusText, a name or a value as written between «». So a sentence
// never says "undefined" or "[object Object]" of a record the intake kept as stored.
export function statusName(status, labels) {
  const text = statusText(status, labels);
  const written = labelFrom(labels, status, null) !== null || typeof status === 'string' || typeof status === 'number';
  return written ? `«${text}»` : text;
}

// A stored value as plain text (a box of the screens, a reason of the import): a text or a number as written,
// no value as '', any other value by its kind (never "[object Object]").
export function plainValue(value) {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' || typeof value === 'number' ? String(value) : kindName(value);
}

// An employee as the screens and sentences name one: the stored name as plainValue gives it, or the id when
// the name is empty.
export function personName(employee) {
  return plainValue(employee?.name) || plainValue(employee?.id);
}
