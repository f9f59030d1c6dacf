// A state brought in whole is held to the screens' rules on both roads that bring one in: a restored backup
// file (refused, or converted with notes) and the paged load of what the database holds (a migrated legacy
// state or an older page's; mended and saved, left out or listed, and told in one notice).
import test from 'node:test';
import assert from 'node:assert/strict';
import { readRestoreFile } from '../../src/state/restore.js';
import { createLoader, onComplete, onHeader, onPage } from '../../src/state/load.js';
import { createSaver, onPartStatus, onPatchReady, onSaveStatus, startPatch, startWhole } from '../../src/state/saver.js';
import { changedSinceSave, createStore, finder, monthRecordKeys, putRecords, recordOf, replaceState, takeTouched } from '../../src/state/store.js';
import { irregularKeys } from '../../src/state/patch.js';
import { employeeError, employeeFromForm } from '../../src/state/model.js';
import { importMovements } from '../../src/import/csv.js';
import { buildReport } from '../../src/reports/index.js';
import { FakeNative, converse } from '../../testing/fake-native.js';

const ltr = (text) => '\u2066' + text + '\u2069';

const base = () => ({
  settings: { school: 'مدرسة', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
  dailySchedules: {},
  employees: [{ id: 'e1', name: 'أحمد', national: '1012345600', job: 'معلم' }, { id: 'e2', name: 'سالم', national: '1012345601', job: 'معلم' }],
  records: [{ employeeId: 'e2', date: '2026-03-01', status: 'present', arrival: '06:40', departure: '13:30' }],
  sourceArchives: [],
});

// The restore road: the file's text read as the backup screen reads it.
function restored(state) {
  return readRestoreFile(JSON.stringify(state));
}

// The load road: the database holds `state`; the page reads it page by page, holds it in its store and saves
// what the load mended (whole when the database holds rows the page cannot name, as roads/loading.js
// decides). Gives the state the page holds, the notice's sentences and what the database holds afterwards.
function loaded(state) {
  const native = new FakeNative(structuredClone(state), 3);
  const loader = createLoader();
  const [, header] = native.startLoad();
  converse(native, onHeader(loader, header), (name, payload) =>
    (name === 'receiveNativePagedPage' ? onPage(loader, payload) : onComplete(loader, payload)));
  const store = createStore();
  const whole = irregularKeys(loader.result.state).length > 0;
  const { notes } = replaceState(store, loader.result.state);
  if (changedSinceSave(store)) {
    const saver = createSaver(native.revision);
    const first = whole ? startWhole(saver, store.state) : startPatch(saver, store.state, takeTouched(store), { find: finder(store) });
    let outcome = null;
    converse(native, first, (name, reply) => {
      if (name === 'receiveNativePatchReady') return onPatchReady(saver, reply);
      if (name === 'receiveNativePatchPartStatus') return onPartStatus(saver, reply);
      outcome = onSaveStatus(saver, reply);
      return null;
    });
    assert.equal(outcome?.ok, true, 'the load\'s mends are saved');
  }
  return { state: store.state, notes, stored: native.state(), store };
}

const ROADS = [['restore', restored], ['load', loaded]];
const rowsOf = (request) => request.pages.flatMap((p) => p.rows ?? []);

test('a civil number is stored as ten ASCII digits on every road, so the import and the staff form find its employee', () => {
  const civil = 'كُتب سجل مدني واحد بالأرقام اللاتينية كما يحفظه نموذج الموظف.';
  // stored value, the restore's note, the load's note
  const cases = [
    [1012345600, 'حُوّلت قيمة رقمية واحدة إلى نص (معرّفات وسجلات مدنية وأرقام وظيفية).', civil],
    ['١٠١٢٣٤٥٦٠٠', civil, civil],
    [' ۱۰۱۲۳۴۵۶۰۰ ', civil, civil],
  ];
  for (const [national, restoreNote, loadNote] of cases) {
    for (const [road, bring] of ROADS) {
      const what = `${road} ${JSON.stringify(national)}`;
      const b = base();
      b.employees[0].national = national;
      const { state, notes, stored } = bring(b);
      assert.equal(state.employees[0].national, '1012345600', what);
      assert.ok(notes.includes(road === 'restore' ? restoreNote : loadNote), `${what}\n${notes.join('\n')}`);
      if (stored) assert.equal(stored.employees[0].national, '1012345600', what + ': saved in its stored form');
      const imported = importMovements('1012345600,2026-03-02,07:00,in', state);
      assert.deepEqual([imported.counts.added, imported.issues], [1, []], what);
      const second = employeeFromForm({ id: 'e9', name: 'خالد', national: '١٠١٢٣٤٥٦٠٠', job: 'معلم' });
      assert.equal(employeeError(second, state.employees), 'هذا السجل المدني مسجّل للموظف «أحمد».', what);
    }
  }
});

test('an identity that names two employees is matched to neither, with that reason', () => {
  const cases = [
    ['one number in two writings', (b) => { b.employees[0].national = 1012345600; b.employees[1].national = '١٠١٢٣٤٥٦٠٠'; }, 'أحمد، سالم'],
    ['one employee\'s number is another\'s id', (b) => { b.employees[1].id = '1012345600'; b.records = []; }, 'أحمد، سالم'],
  ];
  for (const [what, edit, names] of cases) {
    for (const [road, bring] of ROADS) {
      const b = base();
      edit(b);
      const { state } = bring(b);
      const imported = importMovements('1012345600,2026-03-02,07:00,in', state);
      assert.deepEqual([imported.counts.unmatched, imported.records], [1, []], `${road}: ${what}`);
      assert.deepEqual(imported.issues, [{ line: 1, reason: `هذه الهوية لأكثر من موظف (${names}): 1012345600` }], `${road}: ${what}`);
    }
  }
});

test('one record per employee and day: the restore refuses a second, the load keeps the later and says which it left out', () => {
  const b = base();
  b.records.unshift({ employeeId: 'e1', date: '2026-03-01', status: 'absent' });
  b.records.push({ employeeId: 'e1', date: '2026-03-01', status: 'present', arrival: '06:30', departure: '13:30' });
  assert.deepEqual(restored(b), { error: 'لا تصلح النسخة الاحتياطية للاستعادة. سجل الحضور رقم 3: للموظف «أحمد» في يوم 2026-03-01 سجل آخر (سجل الحضور رقم 1)، ويُحفظ سجل واحد لكل موظف في كل يوم.' });

  const { state, notes, stored } = loaded(b);
  assert.deepEqual(state.records.map((r) => [r.employeeId, r.date, r.status]), [['e2', '2026-03-01', 'present'], ['e1', '2026-03-01', 'present']]);
  assert.deepEqual(notes, [`حُذف سجل حضور واحد لموظف ويوم لهما سجل بعده، وبقي الأخير كما تعرضه الشاشات والتقارير: «أحمد» ${ltr('2026-03-01')} (غياب).`]);
  assert.deepEqual(stored.records, state.records, 'the database holds what the page shows');
  // Every report reads the one record: the day has no absence, and the search prints the day once.
  const daily = buildReport('daily', state, { day: '2026-03-01' }).request;
  assert.deepEqual(daily.pages[0].badges.find((c) => c.title === 'الغياب').value, '0');
  const search = buildReport('search', state, { query: 'أحمد', from: '2026-03-01', to: '2026-03-31', records: [{ employeeId: 'e1', date: '2026-03-01' }] }).request;
  assert.equal(rowsOf(search).length, 1);
});

test('a date that is no real day: the restore refuses it, the load mends what is only written otherwise and leaves out the rest', () => {
  for (const date of ['2026-02-30', '2026-2-3', '2026-11-04 ', '']) {
    const b = base();
    b.records.push({ employeeId: 'e1', date, status: 'present', arrival: '06:40' });
    assert.deepEqual(restored(b), { error: `لا تصلح النسخة الاحتياطية للاستعادة. سجل الحضور رقم 2: الحقل «التاريخ» يجب أن يكون يومًا من التقويم مثل 2026-03-01، وفي الملف «${date}».` }, date);
  }

  const b = base();
  b.records.push(
    { employeeId: 'e1', date: '2026-11-04', status: 'present', arrival: '06:40' },
    { employeeId: 'e1', date: '2026-11-04 ', status: 'present', arrival: '06:40' }, // the same day, a space behind it
    { employeeId: 'e1', date: '2026-2-3', status: 'late', arrival: '07:10' },
    { employeeId: 'e1', date: '2026-02-30', status: 'present', arrival: '06:40' },
  );
  const { state, notes, stored } = loaded(b); // saved as a patch: the mended keys written, the old ones removed
  assert.deepEqual(state.records.map((r) => r.date), ['2026-03-01', '2026-11-04', '2026-02-03']);
  assert.deepEqual(notes, [
    `كُتب تاريخان بصيغة الأيام المحفوظة (مثل ${ltr('2026-03-01')}).`,
    `حُذف سجل حضور واحد بتاريخ ليس يومًا من التقويم، فلا تعرضه شاشة ولا يحسبه تقرير: «أحمد» «${ltr('2026-02-30')}» (حضور).`,
    `حُذف سجل حضور واحد لموظف ويوم لهما سجل بعده، وبقي الأخير كما تعرضه الشاشات والتقارير: «أحمد» ${ltr('2026-11-04')} (حضور).`,
  ]);
  assert.deepEqual(stored.records, state.records);
  // A record without a day is stored under a row key no patch can name: the load's whole save removes it.
  const empty = loaded({ ...base(), records: [...base().records, { employeeId: 'e1', date: '', status: 'absent' }] });
  assert.deepEqual(empty.notes, [`حُذف سجل حضور واحد بتاريخ ليس يومًا من التقويم، فلا تعرضه شاشة ولا يحسبه تقرير: «أحمد» «${ltr('')}» (غياب).`]);
  assert.deepEqual(empty.stored.records, base().records);
  // November: one day at school (the 4th, written twice). February: the 3rd, late 07:10 − 06:45 = 25 minutes.
  const monthly = buildReport('monthly', state, { from: '2026-11-01', to: '2026-11-30' }).request;
  assert.deepEqual(rowsOf(monthly).map((r) => r.slice(1, 3)), [['أحمد', '1'], ['سالم', '0']]);
  const late = buildReport('late', state, { from: '2026-02-01', to: '2026-02-28' }).request;
  assert.deepEqual(rowsOf(late).map((r) => [r[0], r[2], r[3], r[5]]), [['أحمد', '03/02/2026', '07:10', '25']]);
  assert.equal(rowsOf(buildReport('individual', state, { employeeId: 'e1', from: '2026-02-01', to: '2026-11-30' }).request).length, 2);
});

test('a schedule the settings screen refuses: the restore refuses it naming the field, the load keeps it and says so', () => {
  // edit, the restore's refusal, the load's sentence
  const cases = [
    [(b) => { b.settings.schedule.assembly = ''; }, 'الإعدادات: الحقل «الدوام ← الطابور» فيه نص فارغ؛ أوقات الدوام تُكتب بالساعة والدقيقة مثل 07:00.',
      'جدول الدوام الافتراضي لا توافقه قاعدة الدوام (أوقات الدوام تُكتب بالساعة والدقيقة مثل 07:00)، وبقي كما حُفظ حتى يُصحَّح.'],
    [(b) => { b.settings.schedule.assembly = '07:30'; }, 'الإعدادات: الحقل «الدوام ← الطابور» فيه «07:30»؛ وقت الطابور يسبق بداية الدوام أو يساويها.',
      'جدول الدوام الافتراضي لا توافقه قاعدة الدوام (وقت الطابور يسبق بداية الدوام أو يساويها)، وبقي كما حُفظ حتى يُصحَّح.'],
    // A day's own schedule is read over the default, as the grid reads it.
    [(b) => { b.dailySchedules['2026-03-03'] = { start: '06:30' }; }, 'جدول يوم 2026-03-03: الحقل «الطابور» فيه «06:45»؛ وقت الطابور يسبق بداية الدوام أو يساويها.',
      `جدول الدوام ليوم ${ltr('2026-03-03')} لا توافقه قاعدة الدوام (وقت الطابور يسبق بداية الدوام أو يساويها)، وبقي كما حُفظ حتى يُصحَّح.`],
    [(b) => { b.dailySchedules['2026-03-03'] = { start: '08:00', assembly: '07:45', end: '08:00' }; }, 'جدول يوم 2026-03-03: الحقل «نهاية الدوام» فيه «08:00»؛ نهاية الدوام بعد بدايته.',
      `جدول الدوام ليوم ${ltr('2026-03-03')} لا توافقه قاعدة الدوام (نهاية الدوام بعد بدايته)، وبقي كما حُفظ حتى يُصحَّح.`],
  ];
  for (const [edit, refusal, note] of cases) {
    const b = base();
    edit(b);
    assert.deepEqual(restored(b), { error: 'لا تصلح النسخة الاحتياطية للاستعادة. ' + refusal });
    const { state, notes } = loaded(b);
    assert.deepEqual(notes, [note]);
    assert.deepEqual(state.dailySchedules, b.dailySchedules, 'kept as stored');
  }
});

test('records are kept as the daily grid keeps them: an absence or leave without times, no interval that ends before it starts', () => {
  const b = base();
  b.records.push(
    { employeeId: 'e1', date: '2026-03-01', status: 'absent', arrival: '07:40', departure: '13:00', lateMinutes: 55 },
    { employeeId: 'e1', date: '2026-03-02', status: 'leave', leaveType: 'sick', departure: '13:00' },
    { employeeId: 'e1', date: '2026-03-03', status: 'permission', arrival: '06:40', departure: '13:30',
      permission: { type: 'personal', intervals: [{ from: '10:00', to: '09:00' }, { from: '11:00', to: '11:30' }] } },
  );
  const notes = [
    'حُذف الحضور والانصراف من سجلي حضور لغياب أو إجازة؛ لا تحفظ شاشة الحضور اليومي أوقاتًا لهما.',
    'حُذف ما لا ينتهي بعد بدايته من فترات الاستئذان (فترة واحدة)؛ لا تقبله شاشة الحضور اليومي.',
  ];
  for (const [road, bring] of ROADS) {
    const brought = bring(structuredClone(b));
    assert.deepEqual(brought.notes, notes, road);
    const [, absent, leave, permit] = brought.state.records;
    assert.deepEqual(absent, { employeeId: 'e1', date: '2026-03-01', status: 'absent', lateMinutes: 0 }, road);
    assert.deepEqual(leave, { employeeId: 'e1', date: '2026-03-02', status: 'leave', leaveType: 'sick' }, road);
    assert.deepEqual(permit.permission.intervals, [{ from: '11:00', to: '11:30' }], road);
    if (brought.stored) assert.deepEqual(brought.stored.records, brought.state.records, road);
    // The daily report's row of the absence holds no times beside «غياب».
    const daily = buildReport('daily', brought.state, { day: '2026-03-01' }).request;
    const row = rowsOf(daily).find((r) => r.includes('أحمد'));
    assert.ok(row.includes('غياب') && !row.includes('07:40') && !row.includes('13:00'), `${road}: ${row}`);
    const permitDay = rowsOf(buildReport('daily', brought.state, { day: '2026-03-03' }).request).find((r) => r.includes('أحمد'));
    assert.ok(permitDay.includes(`${ltr('11:00 – 11:30')}`) && !permitDay.join().includes('10:00'), `${road}: ${permitDay}`);
  }
});

// What only a person can mend on a screen is kept as stored and named on both roads, as the grid shows a stored
// row whose times disagree (held, with its warning) and the staff form asks for ten digits at the next edit:
// so a copy the application made of its own data, which may hold either from an older version, is restored.
test('a departure before the arrival or a civil number that is not ten digits: kept as stored on both roads and named', () => {
  const b = base();
  b.records.push({ employeeId: 'e1', date: '2026-03-04', status: 'present', arrival: '13:00', departure: '7:40' });
  b.employees[1].national = '12345';
  for (const [road, bring] of ROADS) {
    const { state, notes } = bring(structuredClone(b));
    assert.deepEqual(state.records[1], { employeeId: 'e1', date: '2026-03-04', status: 'present', arrival: '13:00', departure: '07:40' }, road);
    assert.equal(state.employees[1].national, '12345', road);
    assert.deepEqual(notes.slice(-2), [
      `في سجل حضور واحد انصراف قبل الحضور، وبقي كما حُفظ حتى يُصحَّح أحد الوقتين في شاشة الحضور اليومي: «أحمد» ${ltr('2026-03-04')} (الحضور ${ltr('13:00')}، الانصراف ${ltr('07:40')}).`,
      `السجل المدني ليس عشرة أرقام لدى موظف واحد، وبقي كما حُفظ حتى يُصحَّح في شاشة الموظفين: «سالم» «${ltr('12345')}».`,
    ], road);
  }
});

test('the load cuts names, jobs and notes to the page\'s bounds as the restore does, and says so', () => {
  const b = base();
  b.employees[0].job = 'معلم '.repeat(108) + 'أول'; // 543 characters
  b.records[0].note = 'ملاحظة '.repeat(60);
  for (const [road, bring] of ROADS) {
    const { state, notes, stored } = bring(structuredClone(b));
    assert.equal([...state.employees[0].job].length, 60, road);
    assert.equal([...state.records[0].note].length, 300, road);
    assert.ok(notes.includes('قُصّ نصان (اسم أو مسمى وظيفي أو ملاحظة) أطول من الحد الذي يحفظه التطبيق.'), `${road}\n${notes.join('\n')}`);
    if (stored) assert.deepEqual([stored.employees[0].job, stored.records[0].note], [state.employees[0].job, state.records[0].note]);
    assert.ok(buildReport('daily', state, { day: '2026-03-01' }).request, road);
  }
});

test('an import preview is applied to the state as it is then: a month purged meanwhile keeps its typed record gone', async () => {
  const { applyImport } = await import('../../src/screens/import.js');
  const b = base();
  b.records.push({ employeeId: 'e1', date: '2026-03-02', status: 'present', arrival: '06:40', lateMinutes: 0, source: 'manual' });
  const { store } = loaded(b);
  const text = '1012345600,2026-03-02,13:30,out';
  const preview = importMovements(text, store.state, { fileName: 'm.csv' });
  assert.deepEqual([preview.counts.updated, preview.records[0].arrival], [1, '06:40'], 'the preview fills the typed day');
  putRecords(store, [], monthRecordKeys(store, '2026-03')); // the month purge lands before the person applies
  const kept = applyImport(store, text, 'm.csv');
  assert.equal(kept.counts.added, 1);
  const record = recordOf(store, 'e1', '2026-03-02');
  assert.equal(record.arrival, undefined, 'the purged typed arrival does not come back');
  assert.equal(record.departure, '13:30');
  assert.equal(store.state.sourceArchives.at(-1).counts.added, 1);
});
