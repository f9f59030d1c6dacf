// A small fixed school: six employees (one of them gone, one with a long five-part name) and the working
// days of November 2026 with every kind of record, plus two imported files.
const DAYS_OFF = new Set([5, 6]); // Friday and Saturday

export const MONTH_FROM = '2026-11-01';
export const MONTH_TO = '2026-11-30';
export const BUSY_DAY = '2026-11-04';

export const EMPLOYEES = [
  { id: 'emp-a1', name: 'نورة عبدالله سالم القحطاني', national: '1023456789', job: 'معلمة رياضيات' },
  { id: 'emp-b2', name: 'هند محمد علي الزهراني', national: '1034567890', job: 'معلمة لغة عربية' },
  { id: 'emp-c3', name: 'فاطمة أحمد يوسف الشهري', national: '1045678901', job: 'وكيلة شؤون الطالبات' },
  { id: 'emp-d4', name: 'مريم خالد عبدالرحمن بن سعيد آل عامر', national: '1056789012', job: 'معلمة علوم' },
  { id: 'emp-e5', name: 'سارة إبراهيم ناصر الدوسري', national: '0123456789', job: 'إدارية' },
  { id: 'emp-f6', name: 'ليلى يوسف حسن العتيبي', national: '1067890123', job: 'معلمة', active: false },
];

function day(d) {
  return `2026-11-${String(d).padStart(2, '0')}`;
}

function recordFor(employee, d, index) {
  const date = day(d);
  const base = { employeeId: employee.id, date, source: 'manual', lateMinutes: 0, arrival: '06:40', departure: '13:30' };
  const k = (d * 7 + index * 3) % 17;
  if (employee.id === 'emp-f6' && d > 10) return null;
  if (date === BUSY_DAY) {
    const busy = [
      { ...base, status: 'late', arrival: '07:10', lateMinutes: 25 },
      { ...base, status: 'permission', permission: { type: 'personal', intervals: [{ from: '09:00', to: '10:30' }, { from: '11:15', to: '12:00' }] } },
      { ...base, status: 'absent', arrival: undefined, departure: undefined },
      { ...base, status: 'present', note: 'حضرت اجتماع أولياء الأمور بعد الدوام وتابعت خطة الأسبوع القادم مع القسم' },
      { ...base, status: 'leave', leaveType: 'sick', arrival: undefined, departure: undefined },
      { ...base, status: 'remote', remote: 'approved', arrival: undefined, departure: undefined },
    ];
    return busy[index];
  }
  if (k === 0) return { ...base, status: 'absent', arrival: undefined, departure: undefined };
  if (k === 1 || k === 9) return { ...base, status: 'late', arrival: '07:12', lateMinutes: 27 };
  if (k === 2) return { ...base, status: 'permission', permission: { type: index % 2 ? 'official' : 'personal', intervals: [{ from: '10:00', to: '11:30' }] } };
  if (k === 3) return { ...base, status: 'leave', leaveType: index % 2 ? 'annual' : 'emergency', arrival: undefined, departure: undefined };
  if (k === 4) return { ...base, status: 'remote', remote: index % 2 ? 'awaiting' : 'approved', arrival: undefined, departure: undefined };
  return { ...base, status: 'present' };
}

export function schoolState() {
  const records = [];
  for (let d = 1; d <= 30; d += 1) {
    const weekday = new Date(Date.UTC(2026, 10, d)).getUTCDay();
    if (DAYS_OFF.has(weekday)) continue;
    EMPLOYEES.forEach((e, i) => {
      const r = recordFor(e, d, i);
      if (r) records.push(JSON.parse(JSON.stringify(r)));
    });
  }
  return {
    settings: {
      educationOffice: 'الإدارة العامة للتعليم بالمنطقة الشرقية',
      school: 'الابتدائية الثالثة عشرة',
      attendanceOfficer: 'منيرة سعد',
      principal: 'أمل فهد',
      schedule: { start: '07:00', assembly: '06:45', end: '13:30' },
    },
    dailySchedules: { [day(15)]: { start: '07:30', assembly: '07:15', end: '13:30' } },
    employees: EMPLOYEES.map((e) => ({ ...e })),
    records,
    sourceArchives: [
      { id: 'arc-1', kind: 'csv-import', fileName: 'حركات نوفمبر.csv', importedAt: '2026-11-20T08:00:00Z', rows: 95,
        counts: { added: 90, updated: 3, duplicate: 2, conflicting: 0, invalid: 0, unmatched: 0 }, period: { from: day(1), to: day(19) } },
      { id: 'arc-2', kind: 'csv-import', fileName: 'تصدير_جهاز_البصمة_المدرسة_الابتدائية_الثالثة_عشرة_الفصل_الدراسي_الأول_1448.csv',
        importedAt: '2026-11-28T09:30:00Z', rows: 40, counts: { added: 36, updated: 1, duplicate: 0, conflicting: 1, invalid: 1, unmatched: 1 },
        period: { from: day(22), to: day(26) } },
    ],
  };
}

// The person's choice for each kind on the school above.
export function choiceFor(kind, state) {
  switch (kind) {
    case 'daily': case 'daily-summary': case 'daily-combined':
      return { day: BUSY_DAY };
    case 'individual': case 'employee-events':
      return { employeeId: 'emp-d4', from: MONTH_FROM, to: MONTH_TO };
    case 'search':
      return { query: 'غياب', records: state.records.filter((r) => r.status === 'absent') };
    case 'import-audit':
      return {};
    case 'analytics':
      return { from: MONTH_FROM, to: MONTH_TO, unit: 'rate' };
    default:
      return { from: MONTH_FROM, to: MONTH_TO };
  }
}
