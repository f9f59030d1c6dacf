import test from 'node:test';
import assert from 'node:assert/strict';
import { importMovements, decodeCsvBytes, parseCsv, CsvReadError } from '../../src/import/csv.js';

const state = () => ({
  settings: { schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
  dailySchedules: { '2025-03-03': { start: '08:00', assembly: '07:45', end: '13:00' } },
  employees: [
    { id: 'e1', name: 'أحمد', national: '1234567890' },
    { id: 'e2', name: 'سالم', national: '1234567891' },
    { id: 'e3', name: 'خالد', national: '1234567892' },
  ],
  records: [
    { employeeId: 'e3', date: '2025-03-02', status: 'present', arrival: '06:55', lateMinutes: 0, source: 'manual' },
    { employeeId: 'e3', date: '2025-03-03', status: 'absent', lateMinutes: 0, source: 'manual' },
    { employeeId: 'e2', date: '2025-03-04', status: 'present', lateMinutes: 0, source: 'manual' },
  ],
  sourceArchives: [],
});

test('a good file adds records with lateness from the day schedule and counts every line', () => {
  const csv = [
    'الهوية,التاريخ,الوقت,الحركة',
    '1234567890,2025-03-02,06:44,in',
    '1234567890,2025-03-02,13:35,out',
    'e2,2025-03-02,07:12,دخول',
    '1234567891,2025-03-03,08:05,in', // the 3rd has its own schedule: 20 minutes after its assembly
    '1234567891,2025-03-03,08:05,in', // repeated line
    '1234567892,2025-03-02,06:55,in', // same as the stored record
    '1234567892,2025-03-03,07:00,in', // the stored day is an absence
    '1234567891,2025-03-04,"06:50",in', // fills the stored record's missing arrival
    '9999999999,2025-03-02,07:00,in',
    '1234567890,2025-02-30,07:00,in',
    '1234567890,2025-03-05,25:00,in',
    '1234567890,2025-03-05,07:00,sideways',
    '',
  ].join('\r\n');
  const now = new Date('2025-03-10T09:00:00.123Z');
  const { records, archive, counts, issues } = importMovements(csv, state(), { fileName: 'm.csv', now, archiveId: 'import-1' });
  assert.deepEqual(counts, { added: 3, updated: 1, duplicate: 2, conflicting: 1, invalid: 3, unmatched: 1 });
  const byKey = Object.fromEntries(records.map((r) => [r.employeeId + ' ' + r.date, r]));
  assert.deepEqual(byKey['e1 2025-03-02'], { employeeId: 'e1', date: '2025-03-02', status: 'present', lateMinutes: 0, source: 'import-1', arrival: '06:44', departure: '13:35' });
  // Lateness counts from the day's assembly start: 06:45 by default, 07:45 on the 3rd.
  assert.equal(byKey['e2 2025-03-02'].status, 'late');
  assert.equal(byKey['e2 2025-03-02'].lateMinutes, 27);
  assert.equal(byKey['e2 2025-03-03'].lateMinutes, 20);
  assert.equal(byKey['e2 2025-03-04'].arrival, '06:50');
  assert.deepEqual(issues.map((i) => i.line), [6, 10, 11, 12, 13]);
  assert.deepEqual(archive, { id: 'import-1', kind: 'csv-import', fileName: 'm.csv', importedAt: '2025-03-10T09:00:00Z', rows: 12, counts, period: { from: '2025-03-02', to: '2025-03-04' } });
});

test('a file that cannot be read is refused with the number of its first bad line', () => {
  const cases = [
    ['1234567890,2025-03-02,07:00,in\n1234567890,2025-03-02,07:00\n', 2],
    ['h1,h2,h3,h4\n1234567890,2025-03-02,07:00,in\n"1234567890,2025-03-02,07:00,in\n', 3],
    ['1234567890,2025-03-02,07:00,in\n12345"67890,2025-03-02,07:00,in\n', 2],
    ['h1,h2,h3,h4\n', 1],
  ];
  for (const [text, line] of cases) {
    assert.throws(() => importMovements(text, state()), (e) => e instanceof CsvReadError && e.line === line, JSON.stringify(text));
  }
  const bytes = Buffer.concat([Buffer.from('1234567890,2025-03-02,07:00,in\nok,line,x,y\n'), Buffer.from([0xff, 0xfe]), Buffer.from(',a,b,c\n')]);
  assert.throws(() => decodeCsvBytes(bytes), (e) => e.line === 3);
});

test('quoted fields, semicolons and a quoted line break are read as one line', () => {
  const rows = parseCsv('a;"b;c";"d ""q""";"e\nf"\n1;2;3;4');
  assert.deepEqual(rows, [{ line: 1, fields: ['a', 'b;c', 'd "q"', 'e\nf'] }, { line: 3, fields: ['1', '2', '3', '4'] }]);
});

test('a conflict names the employee, the day, its lines and what the stored record holds', () => {
  const s = state();
  s.records.push({ employeeId: 'e1', date: '2025-03-05', status: 'late', arrival: '07:10', departure: '13:00', lateMinutes: 25, source: 'manual' });
  const csv = [
    '1234567892,2025-03-03,07:00,in', // the stored day is an absence
    '1234567890,2025-03-05,07:30,in', // other times than a person typed
    '1234567890,2025-03-05,13:20,out',
    '1234567890,2025-03-05,13:00,out', // the latest out is the departure
  ].join('\n');
  const { counts, conflicts, records } = importMovements(csv, s);
  assert.equal(counts.conflicting, 2);
  assert.deepEqual(records, []);
  assert.deepEqual(conflicts, [
    { employeeId: 'e3', name: 'خالد', date: '2025-03-03', lines: [1], reason: 'المسجّل لهذا اليوم غياب' },
    { employeeId: 'e1', name: 'أحمد', date: '2025-03-05', lines: [2, 3, 4], reason: 'الحضور المسجّل 07:10 وفي الملف 07:30، الانصراف المسجّل 13:00 وفي الملف 13:20' },
  ]);
});
