// The Arabic names of the leave and permission kinds, one table for the screens and the reports alike.

export const PERMISSION_LABELS = Object.freeze({ personal: 'شخصي', official: 'رسمي', medical: 'طبي' });

export const LEAVE_LABELS = Object.freeze({
  annual: 'إجازة سنوية', sick: 'إجازة مرضية', emergency: 'إجازة اضطرارية', official: 'إجازة رسمية', other: 'إجازة أخرى',
});
