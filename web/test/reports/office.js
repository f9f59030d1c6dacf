// A fixed office: four staff and the ten school days of 1–12 March 2026 (Sunday to Thursday) with every
// status, a day (the 11th) whose own schedule differs from the default, notes, a medical permission kept
// from an older entry, lateness figures stored by an older rule, a day recorded late without an arrival
// time, and one imported device file (the 8th).
// The figures an attendance officer writes down for it, worked out by hand, are in office-figures.md.

export const FROM = '2026-03-01';
export const TO = '2026-03-31';
export const OWN_SCHEDULE_DAY = '2026-03-11';
export const NOTE_DAY = '2026-03-12';

// About 230 characters, as an officer writes them.
export const LONG_NOTE = 'استأذنت المعلمة بعد الحصة الرابعة لمرافقة والدتها إلى موعد في المستشفى ثم عادت وأكملت حصصها، ' +
  'وتم التنسيق مع الوكيلة لتغطية حصة الانتظار في الفصل الثالث، وستحضر تقريرًا طبيًا يوم الأحد القادم لإرفاقه بملفها حسب التعليمات المعتمدة بالمدرسة';

export const STAFF = [
  { id: 'of-1', name: 'أمل سعيد الحربي', national: '1111111111', job: 'معلمة' },
  { id: 'of-2', name: 'بشرى ناصر العمري', national: '2222222222', job: 'معلمة' },
  { id: 'of-3', name: 'جود فهد القرني', national: '3333333333', job: 'إدارية' },
  { id: 'of-4', name: 'دانة علي الشمري', national: '4444444444', job: 'مرشدة' },
];

const DAYS = ['01', '02', '03', '04', '05', '08', '09', '10', '11', '12'];

// Every day not listed here is a day present on time: arrival 06:45, departure 13:30 (an arrival of null:
// none was recorded). `lateMinutes` values are what an older rule (counted from the work start, 07:00) stored.
const EXCEPTIONS = {
  'of-1': {
    '01': { status: 'late', arrival: '07:18', lateMinutes: 18 },
    '05': { status: 'leave', leaveType: 'annual' },
    '08': { status: 'present', arrival: '06:48', source: 'import-1' },
    '11': { status: 'late', arrival: '07:25', lateMinutes: 0 },
    '12': { status: 'present', note: LONG_NOTE },
  },
  'of-2': {
    '02': { status: 'absent', note: 'مراجعة مستشفى' },
    '08': { status: 'remote', remote: 'awaiting' },
    '09': { status: 'late', arrival: null, lateMinutes: 12 },
    '11': { status: 'present', arrival: '07:10' },
    '12': { status: 'leave', leaveType: 'sick' },
  },
  'of-3': {
    '03': { status: 'permission', arrival: '06:40', permission: { type: 'personal', intervals: [{ from: '09:00', to: '10:30' }] } },
    '08': { status: 'late', arrival: '06:52', source: 'import-1', lateMinutes: 0 },
    '09': { status: 'permission', permission: { type: 'official', intervals: [{ from: '11:00', to: '12:00' }] } },
    '11': { status: 'late', arrival: '07:35', lateMinutes: 5 },
    '12': { status: 'late', arrival: '07:02', lateMinutes: 2 },
  },
  'of-4': {
    '04': { status: 'remote', remote: 'approved' },
    '08': { status: 'present', arrival: '06:30', source: 'import-1' },
    '10': { status: 'permission', permission: { type: 'medical', intervals: [{ from: '08:00', to: '09:00' }] } },
    '11': { status: 'present', arrival: '07:00' },
    '12': { status: 'absent' },
  },
};

const AWAY = new Set(['absent', 'leave', 'remote']);

function record(employeeId, day) {
  const date = `2026-03-${day}`;
  const r = { employeeId, date, status: 'present', arrival: '06:45', departure: '13:30', lateMinutes: 0, source: 'manual',
    ...EXCEPTIONS[employeeId][day] };
  if (AWAY.has(r.status)) { delete r.arrival; delete r.departure; }
  if (r.arrival === null) delete r.arrival;
  return r;
}

export function officeState() {
  return {
    settings: {
      educationOffice: 'إدارة التعليم بمحافظة الاختبار',
      school: 'المتوسطة الأولى',
      attendanceOfficer: 'هيا سالم',
      principal: 'نوال عبدالله',
      schedule: { assembly: '06:50', start: '07:00', end: '13:30' },
    },
    dailySchedules: { [OWN_SCHEDULE_DAY]: { assembly: '07:20', start: '07:30', end: '13:30' } },
    employees: STAFF.map((e) => ({ ...e })),
    records: DAYS.flatMap((day) => STAFF.map((e) => record(e.id, day))),
    sourceArchives: [
      { id: 'import-1', kind: 'csv-import', fileName: 'جهاز البصمة مارس.csv', importedAt: '2026-03-09T06:00:00Z', rows: 6,
        counts: { added: 0, updated: 3, duplicate: 3, conflicting: 0, invalid: 0, unmatched: 0 },
        period: { from: '2026-03-08', to: '2026-03-08' } },
    ],
  };
}
