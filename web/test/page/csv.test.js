import test from 'node:test';
import assert from 'node:assert/strict';
import { importMovements, decodeCsvBytes, parseCsv, CsvReadError } from '../../src/import/csv.js';
import { leftOut } from '../../src/screens/import.js';
import { editRecord, scheduleFor } from '../../src/state/attendance.js';
import { recordKey } from '../../src/state/model.js';
import { isLateDay } from '../../src/state/figures.js';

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
  s.records.push({ employeeId: 'e1', date: '2025-03-05', status: 'late', arrival: '07:10', departure: '13:00', lateMinutes: 25, source: 'manual' },
    { employeeId: 'e2', date: '2025-03-05', status: 'late', arrival: '07:00', lateMinutes: 15, source: 'manual' });
  const csv = [
    '1234567892,2025-03-03,07:00,in', // the stored day is an absence
    '1234567890,2025-03-05,07:30,in', // other times than a person typed
    '1234567890,2025-03-05,13:20,out',
    '1234567890,2025-03-05,13:00,out', // the latest out is the departure
    '1234567891,2025-03-05,06:50,in', // against a typed arrival: only its own line is named
    '1234567891,2025-03-05,13:30,out', // the departure is taken
  ].join('\n');
  const { counts, conflicts, records } = importMovements(csv, s);
  assert.deepEqual([counts.conflicting, counts.updated], [3, 1]);
  assert.deepEqual(records.map((r) => [r.employeeId, r.arrival, r.departure]), [['e2', '07:00', '13:30']]);
  assert.deepEqual(conflicts, [
    { employeeId: 'e3', name: 'خالد', date: '2025-03-03', lines: [1], reason: 'المسجّل لهذا اليوم غياب' },
    { employeeId: 'e1', name: 'أحمد', date: '2025-03-05', lines: [2, 3, 4], reason: 'الحضور المسجّل 07:10 وفي الملف 07:30، الانصراف المسجّل 13:00 وفي الملف 13:20' },
    { employeeId: 'e2', name: 'سالم', date: '2025-03-05', lines: [5], reason: 'الحضور المسجّل 07:00 وفي الملف 06:50' },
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
    [{ departure: '13:00', status: 'present', lateMinutes: 0, source: 'import-0', fileTimes: { departure: 'import-0' } },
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

// The record of e1 on 2026-12-15 after importing `files` one after the other, with each import's result.
function importInTurn(files) {
  let s = state();
  const results = files.map((text, n) => {
    const result = importMovements(text, s, { archiveId: 'import-' + (n + 1) });
    s = stored(s, result);
    return result;
  });
  return { results, record: recordOf(s, 'e1', '2026-12-15') };
}
const lines = (...movements) => movements.map((m) => '1234567890,2026-12-15,' + m).join('\n');
const timesOf = (r) => [r.arrival, r.departure, r.status, r.lateMinutes];

test('two files of one day give what one file holding both gives, whatever their order; a time kept back is named with both', () => {
  const morning = lines('06:40,in', '09:00,out');
  const afternoon = lines('10:00,in', '13:30,out'); // only the punches since the morning's download
  const cases = [
    // first file, second file, the times stored, the second file's days updated and what it keeps back
    // (in that order, in the other order)
    ['the morning and the afternoon download', morning, afternoon, ['06:40', '13:30', 'present', 0],
      [1, 'الحضور المسجّل 06:40 وفي الملف 10:00'], [1, 'الانصراف المسجّل 13:30 وفي الملف 09:00']],
    ['the clocks of the entrance and the exit', lines('06:40,in', '10:00,in'), lines('09:00,out', '13:30,out'), ['06:40', '13:30', 'present', 0],
      [1, ''], [1, '']],
    ['a late arrival, then the clock of another gate', lines('07:10,in'), lines('06:50,in', '13:00,out'), ['06:50', '13:00', 'late', 5],
      [1, ''], [0, 'الحضور المسجّل 06:50 وفي الملف 07:10']],
  ];
  for (const [what, a, b, times, ...orders] of cases) {
    assert.deepEqual(timesOf(importInTurn([a + '\n' + b]).record), times, `${what}: one file`);
    for (const [files, [updated, kept]] of [[[a, b], orders[0]], [[b, a], orders[1]]]) {
      const { results: [, second], record } = importInTurn(files);
      assert.deepEqual(timesOf(record), times, `${what}: ${JSON.stringify(files)}`);
      assert.deepEqual([second.counts.updated, second.counts.conflicting, second.conflicts.map((c) => c.reason)],
        [updated, kept ? 1 : 0, kept ? [kept] : []], `${what}: the preview of ${JSON.stringify(files[1])}`);
    }
  }
  // Each time names the file that set it.
  assert.deepEqual(importInTurn([morning, afternoon]).record.fileTimes, { arrival: 'import-1', departure: 'import-2' });

  // A later file that would move a file's arrival later or its departure earlier changes nothing: the day is
  // a conflict with both times, and a person corrects it on the grid.
  for (const [second, reason] of [
    [lines('07:10,in'), 'الحضور المسجّل 06:40 وفي الملف 07:10'],
    [lines('12:00,out'), 'الانصراف المسجّل 13:30 وفي الملف 12:00'],
    [lines('07:10,in', '12:00,out'), 'الحضور المسجّل 06:40 وفي الملف 07:10، الانصراف المسجّل 13:30 وفي الملف 12:00'],
  ]) {
    const { results: [first, later], record } = importInTurn([lines('06:40,in', '13:30,out'), second]);
    assert.deepEqual([later.counts.conflicting, later.counts.updated, later.records, later.conflicts.map((c) => c.reason)], [1, 0, [], [reason]], second);
    assert.deepEqual(record, first.records[0], second);
  }
});

test('a first line is a header only when nothing in it reads as a movement; any other is checked, counted and named', () => {
  const movements = '1234567890,2026-12-16,13:30,out\n1234567891,2026-12-16,06:50,in';
  const cases = [
    // the first line, the movement lines, the first line's issue (none: no issue, null: the line is a header)
    ['1234567890,2026/12/16,06:40,in', 3, 'تاريخ غير صالح: «2026/12/16»'],
    ['1234567890,17/12/2026,06:40,in', 3, 'تاريخ غير صالح: «17/12/2026»'],
    ['e1,date,06:40,in', 3, 'تاريخ غير صالح: «date»'],
    ['1234567890,,,', 3, 'تاريخ غير صالح: «»'],
    ['Name,Date,7.3,Type', 3, 'تاريخ غير صالح: «Date»'],
    ['Name,Date,Time,IN', 3, 'تاريخ غير صالح: «Date»'],
    ['الهوية,التاريخ,الوقت,الحركة', 2, null],
    ['ID;Date;Time (HH:MM);Direction', 2, null],
    ['h1,h2,h3,h4', 2, null],
    ['E-017,16/12/2026,07:30:15,CheckIn', 3, 'تاريخ غير صالح: «16/12/2026»'],
    ['Emp 07:30,Day,Time,Type', 3, 'تاريخ غير صالح: «Day»'], // a time in any column
    ['Emp,Day,Time,Type 2026-12-16', 3, 'تاريخ غير صالح: «Day»'], // a date in any column
    ['الرقم 1,التاريخ 2026/12,الوقت,الحركة', 2, null],
    ['1234567890,Date,Time,Direction', 3, 'تاريخ غير صالح: «Date»'],
  ];
  for (const [first, rows, reason] of cases) {
    const sep = first.includes(';') ? ';' : ',';
    const { archive, issues, counts } = importMovements(first + '\n' + movements.replaceAll(',', sep), state());
    assert.deepEqual([archive.rows, counts.added, counts.invalid, issues], [rows, 2, reason ? 1 : 0, reason ? [{ line: 1, reason }] : []], first);
  }
  // A file of one such line is a file of one line not taken, not a file without movements.
  const one = importMovements('1234567890,2026/12/16,06:40,in', state());
  assert.deepEqual([one.archive.rows, one.counts.invalid, one.issues], [1, 1, [{ line: 1, reason: 'تاريخ غير صالح: «2026/12/16»' }]]);

  // A first line of one field that holds a movement is no header: the file is refused for its field count,
  // naming line 1.
  for (const text of [
    '1012345601|2026-12-15|06:40|in',
    '1012345601 2026-12-15 06:40 in',
    '"1012345601,2026-12-15,06:40,in"',
    '1012345601|2026-12-15|06:40|in\n1012345601|2026-12-15|13:30|out',
    '1012345601|06:40|in',
  ]) {
    assert.throws(() => importMovements(text, state()), (e) => e instanceof CsvReadError && e.line === 1
      && e.reason === 'يُنتظر أربعة حقول (الهوية، التاريخ، الوقت، الحركة) ووُجد 1.', text);
  }
});

test('a time the import cannot read is refused and named: a minute of one digit, a bare number; the forms it lists are read', () => {
  const cases = [
    // the time in the file, the time stored or the reason of the line
    ['7.3', 'وقت غير صالح: «7.3» (الدقائق فيه برقم واحد)'],
    ['13.5', 'وقت غير صالح: «13.5» (الدقائق فيه برقم واحد)'],
    ['"7,3"', 'وقت غير صالح: «7,3» (الدقائق فيه برقم واحد)'],
    ['7:3', 'وقت غير صالح: «7:3» (الدقائق فيه برقم واحد)'],
    ['٧٫٣', 'وقت غير صالح: «7٫3» (الدقائق فيه برقم واحد)'],
    ['15', 'وقت غير صالح: «15» (عدد بلا دقائق)'],
    ['1', 'وقت غير صالح: «1» (عدد بلا دقائق)'],
    ['7', 'وقت غير صالح: «7» (عدد بلا دقائق)'],
    ['07:30:00', 'وقت غير صالح: «07:30:00»'],
    ['7.30', '07:30'],
    ['"7,30"', '07:30'],
    ['7:05', '07:05'],
    ['0705', '07:05'],
    ['705', '07:05'],
    ['13:50', '13:50'],
  ];
  for (const [time, expected] of cases) {
    const { records, issues } = importMovements(`1234567890,2026-12-16,${time},in`, state());
    if (/^\d\d:\d\d$/.test(expected)) assert.deepEqual([records.map((r) => r.arrival), issues], [[expected], []], time);
    else assert.deepEqual([records, issues], [[], [{ line: 1, reason: expected }]], time);
  }
});

test('what the preview says: the line of a foreign byte with any line ends, how many items a list leaves out, the values it refused', () => {
  // A file of Windows-1256 (the letter ا is the byte 0xC7) with its first Arabic byte on line 3.
  for (const [ends, line] of [['\n', 3], ['\r\n', 3], ['\r', 3], ['\r\r', 5], ['\n\r', 5]]) {
    const bytes = Buffer.concat([Buffer.from(['1234567890,2026-12-16,06:40,in', '1234567890,2026-12-16,13:30,out', ''].join(ends)), Buffer.from([0xc7, 0x2c])]);
    assert.throws(() => decodeCsvBytes(bytes), (e) => e.line === line && e.message === `السطر ${line}: الملف ليس نصًا بترميز UTF-8.`, JSON.stringify(ends));
  }
  // A line's number counts a lone CR as a line end, in a quoted field too.
  assert.throws(() => importMovements('1234567890,2026-12-16,06:40,in\r"a\rb",x\r', state()), (e) => e.line === 2 && /ووُجد 2/.test(e.message));
  assert.deepEqual(parseCsv('a,"b\rc",d\re,f').map((r) => r.line), [1, 3]);

  // Lists of more than 200 items show the first 200 and say how many more there are.
  assert.deepEqual([[200, 'line'], [201, 'line'], [202, 'day'], [205, 'day'], [250, 'line'], [300, 'line']].map(([n, noun]) => leftOut(n, noun)), [
    '',
    'تُعرض هنا أول 200 منها، وما لم يُعرض سطر واحد.',
    'تُعرض هنا أول 200 منها، وما لم يُعرض يومان.',
    'تُعرض هنا أول 200 منها، وما لم يُعرض 5 أيام.',
    'تُعرض هنا أول 200 منها، وما لم يُعرض 50 سطرًا.',
    'تُعرض هنا أول 200 منها، وما لم يُعرض 100 سطر.',
  ]);

  // The value refused is quoted; a character that shows nothing is written as its code point.
  const cases = [
    ['1234567890,2026-12-16,06:40,C/In', 'نوع حركة غير معروف: «C/In»'],
    ['1234567890,2026-12-16,06:40,0', 'نوع حركة غير معروف: «0»'],
    ['1234567890,2026-12-16,06:40,\u200fin', 'نوع حركة غير معروف: «[U+200F]in» (فيها حرف غير مرئي كُتب هنا برمزه)'],
    ['1234567890,2026-12-16,06:40,' + 'x'.repeat(30), `نوع حركة غير معروف: «${'x'.repeat(24)}…»`],
    ['\u200f1234567890,2026-12-16,06:40,in', 'لا يوجد موظف بهذه الهوية: «[U+200F]1234567890» (فيها حرف غير مرئي كُتب هنا برمزه)'],
    ['\u200b1234567890\u2069,2026-12-16,06:40,in', 'لا يوجد موظف بهذه الهوية: «[U+200B]1234567890[U+2069]» (فيها أحرف غير مرئية كُتبت هنا برموزها)'],
    ['1234567899,2026-12-16,06:40,in', 'لا يوجد موظف بهذه الهوية: 1234567899'],
  ];
  for (const [line, reason] of cases) assert.deepEqual(importMovements(line, state()).issues, [{ line: 1, reason }], line);
});

// The record of e1 on 2026-12-15 after each step in turn from `first` (a record of that day stored, or none):
// a text is a file imported (and stored), an object the times a person types on the grid.
function dayAfter(first, steps) {
  let s = state();
  if (first) s.records.push({ employeeId: 'e1', date: '2026-12-15', ...first });
  let last = null;
  steps.forEach((step, n) => {
    if (typeof step === 'string') {
      last = importMovements(step, s, { archiveId: 'import-' + (n + 1) });
      s = stored(s, last);
      return;
    }
    const schedule = scheduleFor(s, '2026-12-15');
    let record = recordOf(s, 'e1', '2026-12-15') ?? { employeeId: 'e1', date: '2026-12-15', status: 'present', lateMinutes: 0, source: 'manual' };
    for (const [field, value] of Object.entries(step)) record = editRecord(record, field, value, schedule);
    s = { ...s, records: [...s.records.filter((r) => r !== recordOf(s, 'e1', '2026-12-15')), record] };
  });
  return { last, record: recordOf(s, 'e1', '2026-12-15') };
}

test('a time a person typed holds back only itself: the file\'s other time of the day is taken, the typed one named with both', () => {
  const spaces = { status: 'present', lateMinutes: 0, source: 'manual' };
  const cases = [
    // what, the record stored first, the steps, the day stored [arrival, departure, status, late, fileTimes],
    // the last import's [updated, conflicting, reasons]
    ['an arrival typed, then the day\'s file', null, [{ arrival: '07:00' }, lines('06:50,in', '13:30,out')],
      ['07:00', '13:30', 'late', 15, { departure: 'import-2' }], [1, 1, ['الحضور المسجّل 07:00 وفي الملف 06:50']]],
    ['a departure typed, then the day\'s file', null, [{ departure: '13:30' }, lines('06:50,in', '14:00,out', '13:40,out')],
      ['06:50', '13:30', 'late', 5, { arrival: 'import-2' }], [1, 1, ['الانصراف المسجّل 13:30 وفي الملف 14:00']]],
    ['an arrival retyped between a morning and an afternoon download', null,
      [lines('06:40,in', '09:00,out'), { arrival: '07:00' }, lines('10:00,in', '13:30,out')],
      ['07:00', '13:30', 'late', 15, { departure: 'import-3' }], [1, 1, ['الحضور المسجّل 07:00 وفي الملف 10:00']]],
    ['both times typed: nothing taken', null, [{ arrival: '07:00', departure: '13:00' }, lines('06:50,in', '13:30,out')],
      ['07:00', '13:00', 'late', 15, undefined], [0, 1, ['الحضور المسجّل 07:00 وفي الملف 06:50، الانصراف المسجّل 13:00 وفي الملف 13:30']]],
    ['a typed arrival after the file\'s departure: nothing taken', null, [{ arrival: '14:00' }, lines('06:40,in', '13:00,out')],
      ['14:00', undefined, 'late', 435, undefined], [0, 1, ['الحضور المسجّل 14:00 وفي الملف 06:40، الانصراف في الملف 13:00 قبل الحضور المسجّل 14:00']]],
    ['a stored arrival of spaces is no time', { ...spaces, arrival: '   ' }, [lines('06:40,in')],
      ['06:40', undefined, 'present', 0, { arrival: 'import-1' }], [1, 0, []]],
    ['a stored departure of spaces is no time', { ...spaces, arrival: '06:40', departure: ' \t' }, [lines('06:50,in', '13:30,out')],
      ['06:40', '13:30', 'present', 0, { departure: 'import-1' }], [1, 1, ['الحضور المسجّل 06:40 وفي الملف 06:50']]],
    // A value of another kind that the load kept as stored is held as a typed time is, and named as the load names it.
    ['a stored arrival that is a number', { ...spaces, arrival: 1330 }, [lines('06:40,in', '13:30,out')],
      [1330, '13:30', 'present', 0, { departure: 'import-1' }], [1, 1, ['الحضور المسجّل 1330 وفي الملف 06:40']]],
    ['a stored arrival that is a list', { ...spaces, arrival: ['07:00'] }, [lines('06:40,in', '13:30,out')],
      [['07:00'], '13:30', 'present', 0, { departure: 'import-1' }], [1, 1, ['الحضور المسجّل قائمة وفي الملف 06:40']]],
    ['a stored arrival that is an object', { ...spaces, arrival: { at: '07:00' } }, [lines('06:40,in', '13:30,out')],
      [{ at: '07:00' }, '13:30', 'present', 0, { departure: 'import-1' }], [1, 1, ['الحضور المسجّل كائن وفي الملف 06:40']]],
    ['a stored departure that is true', { ...spaces, departure: true }, [lines('06:40,in', '13:30,out')],
      ['06:40', true, 'present', 0, { arrival: 'import-1' }], [1, 1, ['الانصراف المسجّل قيمة منطقية وفي الملف 13:30']]],
  ];
  for (const [what, first, steps, day, [updated, conflicting, reasons]] of cases) {
    const { last, record } = dayAfter(first, steps);
    assert.deepEqual([record.arrival, record.departure, record.status, record.lateMinutes, record.fileTimes], day, what);
    assert.deepEqual([last.counts.updated, last.counts.conflicting, last.conflicts.map((c) => c.reason)], [updated, conflicting, reasons], what);
  }
});

test('a late day keeps its status and minutes unless the file gives it an arrival that is a time; the grid counts it late', () => {
  const late = { status: 'late', lateMinutes: 20, source: 'manual' };
  const cases = [
    // what, the record stored first, the file, the day stored [arrival, departure, status, late], the import's
    // [updated, conflicting, reasons]
    ['a kept arrival of another kind', { ...late, arrival: 1330 }, lines('06:40,in', '13:30,out'),
      [1330, '13:30', 'late', 20], [1, 1, ['الحضور المسجّل 1330 وفي الملف 06:40']]],
    ['an arrival that cannot be read', { ...late, arrival: '99:99' }, lines('06:40,in', '13:30,out'),
      ['99:99', '13:30', 'late', 20], [1, 1, ['الحضور المسجّل 99:99 وفي الملف 06:40']]],
    ['no arrival, a file of the departure alone', late, lines('13:30,out'),
      [undefined, '13:30', 'late', 20], [1, 0, []]],
    ['an arrival of spaces, a file of the departure alone', { ...late, arrival: '  ' }, lines('13:30,out'),
      ['  ', '13:30', 'late', 20], [1, 0, []]],
    // Given an arrival it takes, the file works both out from it.
    ['no arrival, the file\'s arrival on time', late, lines('06:40,in'), ['06:40', undefined, 'present', 0], [1, 0, []]],
    ['no arrival, the file\'s arrival late', late, lines('07:00,in'), ['07:00', undefined, 'late', 15], [1, 0, []]],
  ];
  for (const [what, first, file, day, [updated, conflicting, reasons]] of cases) {
    const { last, record } = dayAfter(first, [file]);
    assert.deepEqual([record.arrival, record.departure, record.status, record.lateMinutes], day, what);
    assert.deepEqual([last.counts.updated, last.counts.conflicting, last.conflicts.map((c) => c.reason)], [updated, conflicting, reasons], what);
    assert.equal(isLateDay(record, scheduleFor(state(), '2026-12-15')), day[2] === 'late', what);
  }
});

test('a date before the year 1900 is refused and named on its line, beside a sound line that is stored', () => {
  const sound = '1234567891,2026-12-17,06:40,in';
  const cases = [
    // the line's date, the reason of the line (none: the date is taken)
    ['1448-07-08', 'تاريخ غير صالح: «1448-07-08» (قد يكون تاريخًا هجريًا)'],
    ['١٤٤٨-٠٧-٠٨', 'تاريخ غير صالح: «1448-07-08» (قد يكون تاريخًا هجريًا)'],
    ['۱۴۴۸-۰۷-۰۸', 'تاريخ غير صالح: «1448-07-08» (قد يكون تاريخًا هجريًا)'],
    ['1447-02-30', 'تاريخ غير صالح: «1447-02-30» (قد يكون تاريخًا هجريًا)'],
    ['1448/07/08', 'تاريخ غير صالح: «1448/07/08» (قد يكون تاريخًا هجريًا)'],
    ['08/07/1448', 'تاريخ غير صالح: «08/07/1448» (قد يكون تاريخًا هجريًا)'],
    ['1899-12-31', 'تاريخ غير صالح: «1899-12-31» (سنته قبل 1900)'],
    ['0100-01-01', 'تاريخ غير صالح: «0100-01-01» (سنته قبل 1900)'],
    ['1900-01-01', null],
  ];
  for (const [date, reason] of cases) {
    const csv = [`1234567890,${date},06:40,in`, `1234567890,${date},13:30,out`, sound].join('\n');
    const { records, issues, counts, archive } = importMovements(csv, state(), { archiveId: 'import-1' });
    if (!reason) {
      assert.deepEqual([records.map((r) => r.date), counts.invalid], [['1900-01-01', '2026-12-17'], 0], date);
      continue;
    }
    assert.deepEqual([records.map((r) => [r.employeeId, r.date]), counts.added, counts.invalid, issues, archive.period],
      [[['e2', '2026-12-17']], 1, 2, [{ line: 1, reason }, { line: 2, reason }], { from: '2026-12-17', to: '2026-12-17' }], date);
  }
  // What is already stored under such a date stays as it is.
  const s = state();
  const old = { employeeId: 'e1', date: '1448-07-08', status: 'present', arrival: '07:00', lateMinutes: 15, source: 'import-0', fileTimes: { arrival: 'import-0' } };
  s.records.push(old);
  const result = importMovements('1234567890,1448-07-08,06:40,in\n' + sound, s);
  assert.deepEqual([result.records.map((r) => r.date), result.counts.invalid, recordOf(stored(s, result), 'e1', '1448-07-08')], [['2026-12-17'], 1, old]);
  // A first line of such a date is no header.
  const first = importMovements('1234567890,1448-07-08,06:40,in\n' + sound, state());
  assert.deepEqual([first.archive.rows, first.issues.map((i) => i.line)], [2, [1]]);
});
