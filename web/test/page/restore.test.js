import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { NESTING_LIMIT, nestingDepth, readRestoreFile } from '../../src/state/restore.js';
import { irregularKeys } from '../../src/state/patch.js';
import { TEXT_BOUNDS } from '../../src/state/textBounds.js';
import { graphemeLength } from '../../src/reports/text.js';

const backup = () => ({
  settings: { school: 'مدرسة', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
  dailySchedules: { '2025-03-03': { start: '08:00', assembly: '07:45', end: '13:00' } },
  employees: [
    { id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم', active: true },
    { id: 'e2', name: 'سالم', national: '1234567891', job: 'معلم' },
  ],
  records: [{ employeeId: 'e1', date: '2025-03-01', status: 'permission', lateMinutes: 0, note: 'اجتماع',
    permission: { type: 'personal', intervals: [{ from: '09:00', to: '10:00' }] } }],
  sourceArchives: [{ id: 'a1', kind: 'csv-import', fileName: 'm.csv', rows: 3, counts: { added: 1 }, period: { from: '2025-03-01', to: '2025-03-01' } }],
});

// A backup whose section "deep" holds arrays nested so that the whole file is `levels` deep.
function nested(levels) {
  const inner = levels - 1; // the state object is the first level
  return '{"settings":{},"employees":[],"records":[],"deep":' + '['.repeat(inner) + ']'.repeat(inner) + '}';
}

test('a backup nested deeper than the native reader takes is refused before it is parsed', () => {
  assert.equal(nestingDepth(nested(NESTING_LIMIT)), NESTING_LIMIT);
  assert.ok(readRestoreFile(nested(NESTING_LIMIT)).state, 'at the limit it is taken');
  assert.match(readRestoreFile(nested(NESTING_LIMIT + 1)).error, /512/);
  const deepest = readRestoreFile(nested(100000));
  assert.match(deepest.error, /متداخلة بأكثر من 512 مستوًى/);
  // Brackets inside texts are not nesting, escaped quotes do not end a text.
  const text = JSON.stringify({ ...backup(), note: '[{'.repeat(2000) + '\\"[[' });
  assert.equal(nestingDepth(text), 6); // state, records, record, permission, intervals, interval
  assert.ok(readRestoreFile(text).state);
});

// Only what is not a state of this application at all is refused (intake.test.js); a field of another kind
// than its own is kept as stored and named, as the load keeps it, and a text the native reader would refuse
// refuses the file.
test('a field of the wrong type is kept and named; a text that is not valid Unicode refuses the backup', () => {
  const cases = [
    [(b) => { b.employees[1].name = { first: 'x' }; }, '«e2» «الاسم» (كائن)'],
    [(b) => { b.employees[0].job = ['معلم']; }, '«أحمد» «المسمى الوظيفي» (قائمة)'],
    [(b) => { b.records[0].lateMinutes = 'خمس'; }, '«أحمد» \u20662025-03-01\u2069 «دقائق التأخير» (نص)'],
    [(b) => { b.records[0].permission = 'personal'; }, '«أحمد» \u20662025-03-01\u2069 «الاستئذان» (نص)'],
    [(b) => { b.settings.school = true; }, 'الإعدادات «اسم المدرسة» (قيمة منطقية)'],
    [(b) => { b.sourceArchives[0].counts = 4; }, 'سجل الاستيراد «m.csv» «الأعداد» (رقم)'],
  ];
  for (const [edit, place] of cases) {
    const b = backup();
    edit(b);
    const result = readRestoreFile(JSON.stringify(b));
    assert.equal(result.error, undefined, place);
    assert.ok(result.notes.includes(`بقيت قيمة واحدة من غير نوع حقلها كما حُفظت: ${JSON.parse(`"${place}"`)}.`), `${place}\n${result.notes.join('\n')}`);
  }
  const b = backup();
  b.employees[0].name = 'a\ud800b';
  assert.deepEqual(readRestoreFile(JSON.stringify(b)), { error: 'في النسخة الاحتياطية نص بترميز غير صالح، ولا يستطيع التطبيق حفظه؛ لم يتغير شيء.' });
});

test('what is safe to convert is converted and said; the result saves and patches cleanly', () => {
  const b = backup();
  b.employees[0].national = 1234567890;
  b.employees[0].employeeNumber = 552;
  b.employees[1].id = 'e1'; // a repeated id
  b.employees.push({ name: 'بلا معرّف', national: '1234567892', job: 'معلم', specialty: null });
  b.employees[0].name = 'محمد '.repeat(40) + 'العتيبي';
  b.records[0].lateMinutes = '5';
  b.records[0].note = null;
  b.records[0].permission.intervals = [{ from: '9:00', to: '10:00' }];
  b.records.push({ employeeId: 'e2', date: '2025-03-01', status: 'late', arrival: '7:30', lateMinutes: 45 });
  b.dailySchedules['2025-03-03'].assembly = '7:45';
  b.__quorvel_revision = 9;
  const result = readRestoreFile(JSON.stringify(b));
  assert.equal(result.error, undefined);
  const { state, notes } = result;
  assert.equal(state.employees[0].national, '1234567890');
  assert.equal(state.employees[0].employeeNumber, '552');
  assert.equal(graphemeLength(state.employees[0].name), TEXT_BOUNDS.name.chars);
  assert.deepEqual(state.employees.map((e) => e.id), ['e1', 'e1-2', 'emp-auto-3']);
  assert.equal('specialty' in state.employees[2], false);
  assert.equal(state.records[0].lateMinutes, 5);
  assert.equal('note' in state.records[0], false);
  assert.deepEqual([state.records[0].permission.intervals[0].from, state.records[1].arrival, state.dailySchedules['2025-03-03'].assembly],
    ['09:00', '07:30', '07:45']);
  assert.equal('__quorvel_revision' in state, false);
  assert.deepEqual(irregularKeys(state), []);
  const cut = 'محمد '.repeat(12);
  assert.deepEqual(notes, [
    'حُوّلت قيمتان رقميتان إلى نص (معرّفات وسجلات مدنية وأرقام وظيفية).',
    'حُوّلت قيمة نصية واحدة إلى رقم.',
    'تُركت قيمتان فارغتان (null) في حقول غير مطلوبة.',
    `قُصّ نص واحد أطول من الحد الذي يحفظه التطبيق: «${cut}» (الاسم).`,
    'كُتب 3 أوقات بالساعة والدقيقة كما تقرؤه شاشة الحضور اليومي: جدول يوم \u20662025-03-03\u2069 (الطابور «\u20667:45\u2069» ← \u206607:45\u2069)، ' +
      `«${cut}» \u20662025-03-01\u2069 (من «\u20669:00\u2069» ← \u206609:00\u2069)، ` +
      // e2 is no employee's id now: the second employee's id e1 was repeated, and is e1-2.
      '«e2» \u20662025-03-01\u2069 (الحضور «\u20667:30\u2069» ← \u206607:30\u2069).',
    'أُعطي عنصر واحد بلا معرّف معرّفًا جديدًا.',
    'غُيّر المعرّف المكرر أو الرقمي في عنصر واحد؛ تبقى سجلات الحضور لأول موظف بالمعرّف.',
  ]);
  // A backup that needs nothing converted comes back equal (the settings it lacks filled in), with nothing to say.
  const plain = backup();
  plain.settings = { educationOffice: '', attendanceOfficer: '', principal: '', ...plain.settings };
  assert.deepEqual(readRestoreFile(JSON.stringify(backup())), { state: plain, notes: [] });
});

// Only a file that is not a state of this application, or one the native side cannot store, is refused:
// everything else goes through the intake that the load runs (intake.test.js).
test('files that are not a state are refused with their reason', () => {
  const cases = [
    ['', 'الملف ليس نسخة احتياطية بصيغة JSON.'],
    ['{"settings":', 'الملف ليس نسخة احتياطية بصيغة JSON.'],
    ['[]', 'الملف لا يحتوي كائن بيانات.'],
    ['{"employees":[],"records":[]}', 'الملف لا يحتوي الإعدادات.'],
    ['{"settings":{},"employees":[7],"records":[]}', 'قائمة الموظفين في الملف غير صالحة.'],
    ['{"settings":{},"employees":[],"records":{}}', 'سجلات الحضور في الملف غير صالحة.'],
    ['{"settings":{},"employees":[],"records":[],"sourceArchives":"x"}', 'سجل الاستيراد في الملف غير صالح.'],
  ];
  for (const [text, error] of cases) assert.deepEqual(readRestoreFile(text), { error }, text);
  const many = JSON.stringify({ settings: {}, employees: Array.from({ length: 50001 }, (_, i) => ({ id: 'e' + i })), records: [] });
  assert.match(readRestoreFile(many).error, /50000 موظف/);
});

// A copy of the database chosen in place of a JSON backup: the screen reads the file as text (File.text(),
// UTF-8 with replacement characters), so the 16 bytes of the SQLite header stand at its start whatever the
// file is named, while its other bytes may look like deep nesting or anything else.
const DATABASE_COPY = 'الملف قاعدة بيانات SQLite، مثل النسخ التي يأخذها «نسخ احتياطي الآن»، والاستعادة من هنا لا تأخذ إلا نسخة JSON ' +
  'يحفظها زر «حفظ نسخة JSON»؛ لم يتغير شيء. تُعاد نسخة قاعدة البيانات باليد والتطبيق مغلق، كما يشرح ملف README للتطبيق.';
const asRead = (bytes) => new TextDecoder().decode(bytes);

test('a copy of the database is refused as such, by its first bytes, with what to do with it', () => {
  const cases = [
    ['the header and binary pages', asRead(Uint8Array.from([...Buffer.from('SQLite format 3\0'), 0x10, 0x00, 0x02, 0x02, 0xff, 0xfe])), DATABASE_COPY],
    ['the header and bytes that read as nesting', 'SQLite format 3\u0000' + '['.repeat(NESTING_LIMIT + 1), DATABASE_COPY],
    ['the header\'s words without its zero byte', 'SQLite format 3', 'الملف ليس نسخة احتياطية بصيغة JSON.'],
    ['the header\'s words after the start', ' SQLite format 3\u0000', 'الملف ليس نسخة احتياطية بصيغة JSON.'],
  ];
  for (const [name, text, error] of cases) assert.deepEqual(readRestoreFile(text), { error }, name);
  // A JSON backup that names the header in a text is a backup like any other.
  const named = backup();
  named.settings.school = 'SQLite format 3\u0000';
  assert.equal(readRestoreFile(JSON.stringify(named)).state.settings.school, 'SQLite format 3\u0000');
});

let sqlite3Missing = false;
try {
  execFileSync('sqlite3', ['-version']);
} catch {
  sqlite3Missing = 'no sqlite3 shell';
}

test('a real database file in WAL mode, named as a JSON backup, is refused as a copy of the database', { skip: sqlite3Missing }, () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'restore-database-'));
  try {
    const file = path.join(folder, 'نسخة-احتياطية.json');
    execFileSync('sqlite3', [file, 'PRAGMA journal_mode=WAL; CREATE TABLE state(id INTEGER PRIMARY KEY, body TEXT); ' +
      `INSERT INTO state(body) VALUES ('${JSON.stringify(backup())}');`]);
    assert.deepEqual(readRestoreFile(asRead(readFileSync(file))), { error: DATABASE_COPY });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
