import test from 'node:test';
import assert from 'node:assert/strict';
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

test('a field of the wrong type refuses the backup with the field named', () => {
  const cases = [
    [(b) => { b.employees[1].name = { first: 'x' }; }, 'الموظف رقم 2: الحقل «الاسم» يجب أن يكون نصًا، وفي الملف كائن.'],
    [(b) => { b.employees[0].job = ['معلم']; }, 'الموظف رقم 1: الحقل «المسمى الوظيفي» يجب أن يكون نصًا، وفي الملف قائمة.'],
    [(b) => { b.employees[0].active = 'false'; }, 'الموظف رقم 1: الحقل «على رأس العمل» يجب أن يكون صح أو خطأ، وفي الملف نص.'],
    [(b) => { b.employees[0].id = { id: 1 }; }, 'الموظف رقم 1: الحقل «المعرّف» يجب أن يكون نصًا، وفي الملف كائن.'],
    [(b) => { b.records[0].lateMinutes = 'خمس'; }, 'سجل الحضور رقم 1: الحقل «دقائق التأخير» يجب أن يكون رقمًا، وفي الملف نص.'],
    [(b) => { b.records[0].status = 3; }, 'سجل الحضور رقم 1: الحقل «الحالة» يجب أن يكون نصًا، وفي الملف رقم.'],
    [(b) => { b.records[0].permission.intervals = [{ from: 9, to: '10:00' }]; }, 'سجل الحضور رقم 1: الحقل «الاستئذان ← فترات الاستئذان ← 1 ← من» يجب أن يكون وقتًا بالساعة والدقيقة مثل 07:30، وفي الملف رقم.'],
    [(b) => { b.records[0].permission = 'personal'; }, 'سجل الحضور رقم 1: الحقل «الاستئذان» يجب أن يكون كائنًا، وفي الملف نص.'],
    [(b) => { b.settings.school = true; }, 'الإعدادات: الحقل «اسم المدرسة» يجب أن يكون نصًا، وفي الملف قيمة منطقية.'],
    [(b) => { b.settings.schedule = []; }, 'الإعدادات: الحقل «الدوام» يجب أن يكون كائنًا، وفي الملف قائمة.'],
    [(b) => { b.dailySchedules['2025-03-03'].end = 1300; }, 'جدول يوم 2025-03-03: الحقل «نهاية الدوام» يجب أن يكون وقتًا بالساعة والدقيقة مثل 07:30، وفي الملف رقم.'],
    // A time is read by one rule everywhere: "HH:MM", or a one-digit hour (converted below); nothing else.
    [(b) => { b.records[0].arrival = '99:99'; }, 'سجل الحضور رقم 1: الحقل «الحضور» يجب أن يكون وقتًا بالساعة والدقيقة مثل 07:30، وفي الملف «99:99».'],
    [(b) => { b.records[0].departure = '1:5'; }, 'سجل الحضور رقم 1: الحقل «الانصراف» يجب أن يكون وقتًا بالساعة والدقيقة مثل 07:30، وفي الملف «1:5».'],
    [(b) => { b.settings.schedule.assembly = '6.45 صباحًا'; }, 'الإعدادات: الحقل «الدوام ← الطابور» يجب أن يكون وقتًا بالساعة والدقيقة مثل 07:30، وفي الملف «6.45 صباحًا».'],
    // The key a record is stored and found by: without it the record would be kept where nothing shows it.
    [(b) => { b.records[0].employeeId = null; }, 'سجل الحضور رقم 1: الحقل «معرّف الموظف» مطلوب، وفي الملف قيمة فارغة (null).'],
    [(b) => { b.records.push({ employeeId: 'e2', status: 'absent' }); }, 'سجل الحضور رقم 2: الحقل «التاريخ» مطلوب، وفي الملف لا يوجد.'],
    [(b) => { b.records[0].date = null; }, 'سجل الحضور رقم 1: الحقل «التاريخ» مطلوب، وفي الملف قيمة فارغة (null).'],
    // A civil number is a text or a number (other digits and a number are converted; intake.test.js).
    [(b) => { b.employees[1].national = { n: 1 }; }, 'الموظف رقم 2: الحقل «السجل المدني» يجب أن يكون عشرة أرقام، وفي الملف كائن.'],
    [(b) => { b.sourceArchives[0].counts = 4; }, 'سجل الاستيراد رقم 1: الحقل «الأعداد» يجب أن يكون كائنًا، وفي الملف رقم.'],
    [(b) => { b.employees.push(7); }, 'قائمة الموظفين في الملف غير صالحة.'],
    [(b) => { b.employees[0].name = 'a\ud800b'; }, 'في النسخة الاحتياطية نص بترميز غير صالح، ولا يستطيع التطبيق حفظه؛ لم يتغير شيء.'],
  ];
  for (const [edit, error] of cases) {
    const b = backup();
    edit(b);
    const result = readRestoreFile(JSON.stringify(b));
    assert.equal(result.state, undefined, error);
    assert.ok(result.error.endsWith(error), `${result.error}\n${error}`);
  }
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
  assert.deepEqual(notes, [
    'حُوّلت قيمتان رقميتان إلى نص (معرّفات وسجلات مدنية وأرقام وظيفية).',
    'حُوّلت قيمة نصية واحدة إلى رقم.',
    'تُركت قيمتان فارغتان (null) في حقول غير مطلوبة.',
    'قُصّ نص واحد (اسم أو مسمى وظيفي أو ملاحظة) أطول من الحد الذي يحفظه التطبيق.',
    'كُتب 3 أوقات بساعة من رقم واحد (مثل 7:30) بصيغة الساعتين (07:30).',
    'أُعطي عنصر واحد بلا معرّف معرّفًا جديدًا.',
    'غُيّر المعرّف المكرر أو الرقمي في عنصر واحد؛ تبقى سجلات الحضور لأول موظف بالمعرّف.',
  ]);
  // A backup that needs nothing converted comes back equal, with nothing to say.
  assert.deepEqual(readRestoreFile(JSON.stringify(backup())), { state: backup(), notes: [] });
});

test('files that are not a state are refused with their reason', () => {
  const cases = [
    ['', 'الملف ليس نسخة احتياطية بصيغة JSON.'],
    ['{"settings":', 'الملف ليس نسخة احتياطية بصيغة JSON.'],
    ['[]', 'الملف لا يحتوي كائن بيانات.'],
    ['{"employees":[],"records":[]}', 'الملف لا يحتوي الإعدادات.'],
  ];
  for (const [text, error] of cases) assert.deepEqual(readRestoreFile(text), { error }, text);
  const many = JSON.stringify({ settings: {}, employees: Array.from({ length: 50001 }, (_, i) => ({ id: 'e' + i })), records: [] });
  assert.match(readRestoreFile(many).error, /50000 موظف/);
});
