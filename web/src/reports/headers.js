// Column captions of the report tables, spelled exactly as the renderer's column plan recognises them
// (its widths are tuned for these texts), each with the relative column weights that the plan gives it.

function set(headers, weights) {
  const total = weights.reduce((a, b) => a + b, 0);
  return Object.freeze({ headers: Object.freeze(headers), shares: Object.freeze(weights.map((w) => w / total)) });
}

const mapB = { 'م': 2.8, 'اسم الموظفـ/ـة': 24, 'المسمى الوظيفي': 16 };

export const DAY_ROSTER = set(
  ['م', 'اسم الموظفـ/ـة', 'السجل المدني', 'المسمى الوظيفي', 'الحضور', 'الانصراف', 'التأخير (س:د)', 'الاستئذان',
    'الاستئذان من – إلى', 'الحالة'],
  [0.031, 0.235, 0.11, 0.133, 0.075, 0.075, 0.075, 0.08, 0.096, 0.09]);

export const STAFF_SUMMARY = set(
  ['م', 'اسم الموظفـ/ـة', 'المسمى الوظيفي', 'الحالة', 'الحضور', 'الانصراف', 'التأخير (د)', 'الاستئذان', 'ملاحظات'],
  ['م', 'اسم الموظفـ/ـة', 'المسمى الوظيفي', 'الحالة', 'الحضور', 'الانصراف', 'التأخير (د)', 'الاستئذان', 'ملاحظات']
    .map((h) => mapB[h] ?? 7));

export const REGISTER = set(
  ['م', 'اسم الموظفـ/ـة', 'السجل المدني', 'حضور', 'انصراف', 'التأخير', 'الاستئذان', 'الغياب', 'الحالة'],
  [0.03, 0.29, 0.13, 0.15, 0.07, 0.07, 0.075, 0.085, 0.1]);

// The register's captions with the day in the fourth column, for rows of several days (search results).
export const DATED_REGISTER = set(
  ['م', 'اسم الموظفـ/ـة', 'السجل المدني', 'التاريخ', 'حضور', 'انصراف', 'التأخير', 'الاستئذان', 'الحالة'],
  [0.03, 0.29, 0.13, 0.15, 0.07, 0.07, 0.075, 0.085, 0.1]);

export const INDIVIDUAL = set(
  ['م', 'اليوم', 'التاريخ', 'الحضور', 'الانصراف', 'التأخير (س:د)', 'الاستئذان', 'الحالة'],
  [0.04, 0.1, 0.14, 0.11, 0.11, 0.11, 0.13, 0.26]);

export const MONTHLY = set(
  ['م', 'اسم الموظفـ/ـة', 'الحضور الفعلي', 'الحضور عن بُعد المعتمد', 'الدوام عن بُعد بانتظار الإثبات',
    'الإجازات (العدد والنوع)'],
  [0.04, 0.23, 0.12, 0.14, 0.17, 0.3]);

export const PERMISSIONS = set(
  ['م', 'اسم الموظفـ/ـة', 'المسمى الوظيفي', 'شخصي', 'رسمي', 'استئذان شخصي', 'استئذان رسمي', 'مدة الشخصية',
    'مدة الرسمية', 'مجموع الاستئذانات'],
  [0.028, 0.16, 0.11, 0.043, 0.043, 0.186, 0.186, 0.075, 0.075, 0.094]);

export const LATE = set(
  ['اسم الموظفـ/ـة', 'المسمى', 'التاريخ', 'الحضور', 'بداية الطابور', 'الدقائق', 'التأخير'],
  [1, 1, 1, 1, 1, 1, 1]);

export const REMOTE_LEAVE = set(
  ['اسم الموظفـ/ـة', 'الحضور الفعلي', 'حضور عن بُعد معتمد', 'بانتظار الإثبات', 'إجازات', 'نوع الإجازات'],
  [1, 1, 1, 1, 1, 1]);

export const IMPORT_AUDIT = set(
  ['تاريخ الاعتماد', 'ملف المصدر', 'إضافة', 'تحديث', 'مكرر', 'تعارض', 'غير صالح', 'غير مطابق'],
  [0.15, 0.31, 0.09, 0.09, 0.08, 0.09, 0.095, 0.095]);

// The absence matrix: three identity columns, one column per day, the total last.
export function absenceMatrix(dayCaptions) {
  const days = dayCaptions.length;
  return set(['م', 'اسم الموظفـ/ـة', 'السجل المدني', ...dayCaptions, 'مجموع الغياب'],
    [0.028, 0.185, 0.09, ...Array(days).fill(0.614 / Math.max(1, days)), 0.083]);
}

export const ANALYTICS_TABLE = set(['الاسم', 'الحضور', 'الغياب'], [1, 1, 1]);
export const PERIOD_TABLE = set(['الفترة', 'الحضور', 'الغياب'], [1, 1, 1]);

export function columnWidths(headerSet, width) {
  return headerSet.shares.map((s) => s * width);
}
