import test from 'node:test';
import assert from 'node:assert/strict';
import { importMovements, decodeCsvBytes, parseCsv, CsvReadError } from '../../src/import/csv.js';
import { editRecord, scheduleFor } from '../../src/state/attendance.js';
import { recordKey } from '../../src/state/model.js';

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
  assert.deepEqual(byKey['e1 2025-03-02'], {
    employeeId: 'e1', date: '2025-03-02', status: 'present', lateMinutes: 0, source: 'import-1', arrival: '06:44', departure: '13:35',
    fileTimes: { arrival: 'import-1', departure: 'import-1' },
  });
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

// The state after an import's records are stored, as the import screen stores them.
function stored(s, result) {
  const byKey = new Map(s.records.map((r) => [recordKey(r.employeeId, r.date), r]));
  for (const r of result.records) byKey.set(recordKey(r.employeeId, r.date), r);
  return { ...s, records: [...byKey.values()], sourceArchives: [...s.sourceArchives, result.archive] };
}
const recordOf = (s, employeeId, date) => s.records.find((r) => r.employeeId === employeeId && r.date === date);

test('a day whose departure comes before its arrival is not taken: named, its lines counted as not taken, the other days imported', () => {
  const csv = [
    '1234567890,2025-03-09,14:00,in', // the file's own day disagrees
    '1234567890,2025-03-09,13:00,out',
    '1234567891,2025-03-09,06:50,in',
    '1234567891,2025-03-09,13:30,out',
    '1234567892,2025-03-02,12:00,out', // the stored arrival 06:55 agrees with this departure
  ].join('\n');
  const { records, counts, issues, refused, archive } = importMovements(csv, state(), { archiveId: 'import-1' });
  assert.deepEqual(counts, { added: 1, updated: 1, duplicate: 0, conflicting: 0, invalid: 2, unmatched: 0 });
  assert.deepEqual(records.map((r) => [r.employeeId, r.date]), [['e2', '2025-03-09'], ['e3', '2025-03-02']]);
  assert.deepEqual(refused, [{ employeeId: 'e1', name: 'أحمد', date: '2025-03-09', lines: [1, 2], reason: 'الانصراف 13:00 قبل الحضور 14:00' }]);
  assert.deepEqual(issues, [1, 2].map((line) => ({ line, reason: 'الانصراف 13:00 قبل الحضور 14:00 في هذا اليوم، فلم يُستورد منه شيء' })));
  assert.deepEqual(archive.period, { from: '2025-03-02', to: '2025-03-09' });

  // Against the stored times: the record stays as it was and the day is a conflict naming where each time is.
  const cases = [
    [{ arrival: '14:00', status: 'late', lateMinutes: 435, source: 'manual' }, '1234567890,2025-03-05,13:00,out',
      'الانصراف في الملف 13:00 قبل الحضور المسجّل 14:00'],
    [{ arrival: '07:00', departure: '13:00', status: 'late', lateMinutes: 15, source: 'import-0', fileTimes: { arrival: 'import-0', departure: 'import-0' } },
      '1234567890,2025-03-05,14:00,in', 'الانصراف المسجّل 13:00 قبل الحضور في الملف 14:00'],
  ];
  for (const [held, line, reason] of cases) {
    const s = state();
    s.records.push({ employeeId: 'e1', date: '2025-03-05', ...held });
    const result = importMovements(line, s);
    assert.deepEqual([result.counts.conflicting, result.records, result.conflicts.map((c) => c.reason)], [1, [], [reason]], line);
  }
});

test('a time a person typed is never replaced by a file; a time a file set is, until a person types over it', () => {
  const typed = (s) => {
    const base = { employeeId: 'e1', date: '2025-03-05', status: 'present', lateMinutes: 0, source: 'manual' };
    return { ...s, records: [...s.records, editRecord(base, 'arrival', '07:30', scheduleFor(s, '2025-03-05'))] };
  };
  const second = '1234567890,2025-03-05,06:40,in';
  const typedConflict = 'الحضور المسجّل 07:30 وفي الملف 06:40';

  // Typed 07:30 (45 minutes late), then a file completes the departure: the arrival stays the person's.
  let s = typed(state());
  const first = importMovements('1234567890,2025-03-05,13:30,out', s, { archiveId: 'import-1' });
  assert.equal(first.counts.updated, 1);
  assert.deepEqual(first.records[0].fileTimes, { departure: 'import-1' });
  s = stored(s, first);
  for (const before of [s, typed(state())]) {
    const again = importMovements(second, before, { archiveId: 'import-2' });
    assert.deepEqual([again.counts.conflicting, again.records, again.conflicts[0].reason], [1, [], typedConflict]);
  }
  assert.deepEqual([recordOf(s, 'e1', '2025-03-05').arrival, recordOf(s, 'e1', '2025-03-05').lateMinutes], ['07:30', 45]);

  // A file's departure is replaced by the next file's; a file's arrival too, with the lateness worked anew.
  const later = importMovements('1234567890,2025-03-05,13:45,out', s, { archiveId: 'import-3' });
  assert.deepEqual([later.counts.updated, later.records[0].departure, later.records[0].fileTimes], [1, '13:45', { departure: 'import-3' }]);
  let fromFiles = stored(state(), importMovements('1234567890,2025-03-05,07:10,in', state(), { archiveId: 'import-1' }));
  const replaced = importMovements(second, fromFiles, { archiveId: 'import-2' });
  assert.deepEqual(pick(replaced.records[0]), ['06:40', 'present', 0, { arrival: 'import-2' }]);

  // Typed over in the grid, the file's arrival becomes the person's; editing only the note keeps it the file's.
  const record = recordOf(fromFiles, 'e1', '2025-03-05');
  const schedule = scheduleFor(fromFiles, '2025-03-05');
  const noted = editRecord(record, 'note', 'متأخرة', schedule);
  assert.deepEqual(noted.fileTimes, { arrival: 'import-1' });
  fromFiles = { ...fromFiles, records: [editRecord(record, 'arrival', '07:10', schedule)] };
  assert.equal(recordOf(fromFiles, 'e1', '2025-03-05').fileTimes, undefined);
  assert.equal(importMovements(second, fromFiles).conflicts[0].reason, 'الحضور المسجّل 07:10 وفي الملف 06:40');

  // A record that an import stored before each time's file was kept counts as typed: it is never replaced.
  const older = state();
  older.records.push({ employeeId: 'e1', date: '2025-03-05', status: 'late', arrival: '07:30', lateMinutes: 45, source: 'import-old' });
  assert.equal(importMovements(second, older).conflicts[0].reason, typedConflict);
});

const pick = (r) => [r.arrival, r.status, r.lateMinutes, r.fileTimes];
