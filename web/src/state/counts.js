// A count with its noun, in Arabic grammar: the plural rules of "ar" (Intl.PluralRules) choose the noun's
// form: 1 names the noun and "واحد" after it, 2 the dual alone, 3 to 10 (and 103 to 110, …) the plural,
// 11 to 99 the singular in the accusative, 0 and 100, 101, 102 (and every other count) the singular. Every
// count that the page shows or prints with a noun goes through here.

const RULES = new Intl.PluralRules('ar');

// Each noun: the singular, the dual as a subject and after a preposition or verb (the oblique case), the
// plural that follows 3 to 10, the singular in the accusative that follows 11 to 99, and "واحد" in the
// noun's gender.
function noun(singular, [dual, dualOblique], plural, accusative, one = 'واحد') {
  return Object.freeze({ singular, dual, dualOblique, plural, accusative, one });
}

export const NOUNS = Object.freeze({
  record: noun('سجل حضور', ['سجلا حضور', 'سجلي حضور'], 'سجلات حضور', 'سجل حضور'),
  employee: noun('موظف', ['موظفان', 'موظفين'], 'موظفين', 'موظفًا'),
  day: noun('يوم', ['يومان', 'يومين'], 'أيام', 'يومًا'),
  recordedDay: noun('يوم مسجل', ['يومان مسجلان', 'يومين مسجلين'], 'أيام مسجلة', 'يومًا مسجلًا'),
  page: noun('صفحة', ['صفحتان', 'صفحتين'], 'صفحات', 'صفحة', 'واحدة'),
  row: noun('صف', ['صفان', 'صفين'], 'صفوف', 'صفًا'),
  case: noun('حالة', ['حالتان', 'حالتين'], 'حالات', 'حالة', 'واحدة'),
  item: noun('عنصر', ['عنصران', 'عنصرين'], 'عناصر', 'عنصرًا'),
  numberValue: noun('قيمة رقمية', ['قيمتان رقميتان', 'قيمتين رقميتين'], 'قيم رقمية', 'قيمة رقمية', 'واحدة'),
  textValue: noun('قيمة نصية', ['قيمتان نصيتان', 'قيمتين نصيتين'], 'قيم نصية', 'قيمة نصية', 'واحدة'),
  value: noun('قيمة', ['قيمتان', 'قيمتين'], 'قيم', 'قيمة', 'واحدة'),
  emptyValue: noun('قيمة فارغة', ['قيمتان فارغتان', 'قيمتين فارغتين'], 'قيم فارغة', 'قيمة فارغة', 'واحدة'),
  text: noun('نص', ['نصان', 'نصين'], 'نصوص', 'نصًا'),
  time: noun('وقت', ['وقتان', 'وقتين'], 'أوقات', 'وقتًا'),
  attendanceDay: noun('يوم حضور', ['يوما حضور', 'يومي حضور'], 'أيام حضور', 'يوم حضور'),
  level: noun('مستوى', ['مستويان', 'مستويين'], 'مستويات', 'مستوًى'),
  copy: noun('نسخة', ['نسختان', 'نسختين'], 'نسخ', 'نسخة', 'واحدة'),
  civilNumber: noun('سجل مدني', ['سجلان مدنيان', 'سجلين مدنيين'], 'سجلات مدنية', 'سجلًا مدنيًا'),
  date: noun('تاريخ', ['تاريخان', 'تاريخين'], 'تواريخ', 'تاريخًا'),
  interval: noun('فترة', ['فترتان', 'فترتين'], 'فترات', 'فترة', 'واحدة'),
  char: noun('حرف', ['حرفان', 'حرفين'], 'أحرف', 'حرفًا'),
  line: noun('سطر', ['سطران', 'سطرين'], 'أسطر', 'سطرًا'),
  minute: noun('دقيقة', ['دقيقتان', 'دقيقتين'], 'دقائق', 'دقيقة', 'واحدة'),
  byte: noun('بايت', ['بايتان', 'بايتين'], 'بايتات', 'بايتًا'),
  pixel: noun('بكسل', ['بكسلان', 'بكسلين'], 'بكسلات', 'بكسلًا'),
  megabyte: noun('ميغابايت', ['ميغابايتان', 'ميغابايتين'], 'ميغابايتات', 'ميغابايتًا'),
});

function nounOf(key) {
  const found = NOUNS[key];
  if (!found) throw new RangeError(`no such noun: ${key}`);
  return found;
}

// The form of the noun that goes with the count `n` when the count is shown apart from it (a card's figure
// above its word). oblique: the noun follows a preposition or a verb ("من يومين").
export function nounFor(n, key, { oblique = false } = {}) {
  const w = nounOf(key);
  switch (RULES.select(n)) {
    case 'two': return oblique ? w.dualOblique : w.dual;
    case 'few': return w.plural;
    case 'many': return w.accusative;
    default: return w.singular; // zero, one, other
  }
}

// The count and its noun: "6 سجلات حضور", "سجل حضور واحد", "يومان", "11 موظفًا", "100 يوم". With `number`
// (a function that shows the figure, for instance as left-to-right text on the page) the parts come as an
// array, the figure as `number` made it; 1 and 2 are said in words, without a figure.
export function counted(n, key, { oblique = false, number = null } = {}) {
  const w = nounOf(key);
  const category = RULES.select(n);
  let parts;
  if (category === 'one') parts = [w.singular + ' ' + w.one];
  else if (category === 'two') parts = [oblique ? w.dualOblique : w.dual];
  else parts = [number ? number(String(n)) : String(n), ' ' + nounFor(n, key)];
  return number ? parts : parts.join('');
}
