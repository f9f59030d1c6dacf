// The Arabic names of the leave and permission kinds, one table for the screens and the reports alike.

export const PERMISSION_LABELS = Object.freeze({ personal: 'شخصي', official: 'رسمي', medical: 'طبي' });

export const LEAVE_LABELS = Object.freeze({
  annual: 'إجازة سنوية', sick: 'إجازة مرضية', emergency: 'إجازة اضطرارية', official: 'إجازة رسمية', other: 'إجازة أخرى',
});

// A permission kind that the reports do not count, named as the daily grid lists it and its counter line
// counts it apart.
export function uncountedPermissionLabel(kind) {
  return `${PERMISSION_LABELS[kind] ?? (kind || 'غير محدد')} (لا يُحتسب في كشف الاستئذانات)`;
}
