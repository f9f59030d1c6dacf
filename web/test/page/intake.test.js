// A state brought in whole goes through one intake on both roads that bring one in: the restore of a JSON copy
// and the paged load of what the database holds (a migrated legacy state or an older page's). Both mend,
// leave out and keep alike and say it in the same words; a copy of a loaded state is always restored.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readRestoreFile } from '../../src/state/restore.js';
import { createLoader, onComplete, onHeader, onPage } from '../../src/state/load.js';
import { createSaver, onPartStatus, onPatchReady, onSaveStatus, startPatch, startWhole } from '../../src/state/saver.js';
import {
  changedSinceSave, createStore, finder, monthRecordKeys, putRecords, recordOf, removeEmployee, replaceState, takeTouched,
} from '../../src/state/store.js';
import { irregularKeys } from '../../src/state/patch.js';
import { DEFAULT_SCHEDULE, employeeError, employeeFromForm } from '../../src/state/model.js';
import { importMovements } from '../../src/import/csv.js';
import { buildReport } from '../../src/reports/index.js';
import { FakeNative, converse } from '../../testing/fake-native.js';
import { schoolState } from '../reports/fixtures.js';
import { officeState } from '../reports/office.js';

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

// The load of a database that a load has already held: nothing is left to save.
function savesNothing(stored) {
  const store = createStore();
  replaceState(store, structuredClone(stored));
  return !changedSinceSave(store);
}

const ROADS = [['restore', restored], ['load', loaded]];
const rowsOf = (request) => request.pages.flatMap((p) => p.rows ?? []);

// A state with a value in every field the state model knows.
const everything = () => ({
  settings: { educationOffice: 'إدارة', school: 'مدرسة', attendanceOfficer: 'هيا', principal: 'نوال', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
  dailySchedules: { '2026-03-03': { start: '07:30', assembly: '07:15', end: '12:00' } },
  employees: [{ id: 'e1', name: 'أحمد', national: '1012345600', job: 'معلم', specialty: 'رياضيات', employeeNumber: '552', active: false }],
  records: [
    { employeeId: 'e1', date: '2026-03-01', status: 'late', arrival: '07:00', departure: '13:30', lateMinutes: 15, note: 'زحام', source: 'a1', fileTimes: { arrival: 'a1' } },
    { employeeId: 'e1', date: '2026-03-02', status: 'permission', arrival: '06:40', permission: { type: 'official', intervals: [{ from: '09:00', to: '10:00' }] } },
    { employeeId: 'e1', date: '2026-03-03', status: 'leave', leaveType: 'sick' },
    { employeeId: 'e1', date: '2026-03-04', status: 'remote', remote: 'awaiting' },
  ],
  sourceArchives: [{ id: 'a1', kind: 'csv-import', fileName: 'm.csv', importedAt: '2026-03-01T08:00:00Z', rows: 2,
    counts: { added: 1, updated: 0, duplicate: 0, conflicting: 0, invalid: 0, unmatched: 0 }, period: { from: '2026-03-01', to: '2026-03-01' } }],
});

// The states of the round trip: each an edit of base(), as an older page, a migration or a hand wrote them.
const CASES = [
  ['assembly after the start', (b) => { b.settings.schedule.assembly = '07:15'; }],
  ['a schedule without an assembly, filled with 06:45 after a start of 06:30', (b) => { b.settings.schedule = { start: '06:30', end: '13:30' }; }],
  ['a day\'s schedule over the default breaks its rule', (b) => { b.dailySchedules['2026-03-03'] = { start: '06:30' }; }],
  ['a day written by an earlier page', (b) => { b.records.push({ employeeId: 'e1', date: '2026-11-4', status: 'absent' }); }],
  ['two records of one employee and day', (b) => {
    b.records.push({ employeeId: 'e1', date: '2026-03-02', status: 'absent' }, { employeeId: 'e1', date: '2026-03-02', status: 'present', arrival: '06:30' });
  }],
  ['a mended date meets the record under the real date', (b) => {
    b.records.push({ employeeId: 'e1', date: '2026-11-04', status: 'present', arrival: '06:40', note: 'كتبتها المشرفة' },
      { employeeId: 'e1', date: '2026-11-4', status: 'absent' });
  }],
  ['an employee and their records under a numeric id', (b) => { b.employees[1].id = 7; b.records[0].employeeId = 7; }],
  ['times the grid reads, and ones it cannot', (b) => {
    Object.assign(b.records[0], { arrival: '7.30', departure: '13:30 ' });
    b.records.push({ employeeId: 'e1', date: '2026-03-02', status: 'late', arrival: '٠٧:٣٠', departure: '1330' },
      { employeeId: 'e1', date: '2026-03-03', status: 'present', arrival: '99:99', departure: 1330 });
    b.settings.schedule.assembly = '6.45';
  }],
  ['dates in the forms the day field reads', (b) => {
    b.records.push({ employeeId: 'e1', date: '05/11/2026', status: 'absent' }, { employeeId: 'e1', date: '2026/11/06', status: 'absent' },
      { employeeId: 'e1', date: '2026-11-08T00:00:00', status: 'absent' });
  }],
  ['records without an employee or a day', (b) => {
    b.records.push({ employeeId: null, date: '2026-03-02', status: 'absent' }, { employeeId: 'e1', status: 'absent' }, { employeeId: 'e1', date: '2026-02-30', status: 'absent' });
  }],
  ['values of another kind, nulls and texts past their bounds', (b) => {
    Object.assign(b.records[0], { status: 3, lateMinutes: '5', note: null, permission: 'personal' });
    Object.assign(b.employees[0], { name: { first: 'أحمد' }, active: 'false', national: 1012345600, job: 'معلم '.repeat(30) });
    b.settings.school = true;
    b.dailySchedules['2026-03-05'] = 'عطلة';
    b.dailySchedules['2026-03-06'] = null;
  }],
  ['days\' schedules under dates written otherwise, two of one day among them', (b) => {
    b.dailySchedules = { '05/11/2026': { assembly: '07:30', start: '07:45', end: '12:00' }, '2026-11-06': { assembly: '07:00' }, '6/11/2026': { assembly: '7.30' } };
    b.records.push({ employeeId: 'e1', date: '05/11/2026', status: 'present', arrival: '07:20' });
  }],
  ['days\' schedules that are a list', (b) => { b.dailySchedules = [{ assembly: '07:30' }]; }],
  ['intervals that are no list, and statuses the screens do not know', (b) => {
    b.records.push({ employeeId: 'e1', date: '2026-03-02', status: 'permission', permission: { type: 'personal', intervals: '09:00-10:00' } },
      { employeeId: 'e1', date: '2026-03-03', status: 'excused' }, { employeeId: 'e1', date: '2026-03-04' });
  }],
  ['a departure before the arrival and a civil number that is not ten digits', (b) => {
    b.records[0].departure = '06:00';
    b.employees[1].national = '12345';
  }],
];

const STATES = [
  ['the small state', base()],
  ['the school of the report tests', schoolState()],
  ['the office of the report tests', officeState()],
  ['one of everything', everything()],
  ...CASES.map(([what, edit]) => { const b = base(); edit(b); return [what, b]; }),
];

test('one intake: for every state, the restore gives the loaded state and its notes, and restores the JSON copy of it', () => {
  for (const [what, written] of STATES) {
    const state = JSON.parse(JSON.stringify(written)); // as the database and a file hold it: JSON
    const restore = restored(state);
    assert.equal(restore.error, undefined, what);
    const load = loaded(state);
    assert.deepEqual(restore.state, load.state, what);
    assert.deepEqual(restore.notes, load.notes, what);
    assert.deepEqual(load.stored, load.state, `${what}: the database holds what the page shows`);
    assert.ok(savesNothing(load.stored), `${what}: read again, nothing is left to save`);
    // «حفظ نسخة JSON» writes the store's state as it is.
    const copy = readRestoreFile(JSON.stringify(load.store.state));
    assert.equal(copy.error, undefined, `${what}: the page's own copy is restored`);
    assert.deepEqual(copy.state, load.state, `${what}: as the state it was written from`);
  }
});

test('a schedule the settings screen refuses is kept as stored on both roads, named with its field and value', () => {
  const cases = [
    [(b) => { b.settings.schedule.assembly = '07:15'; },
      `جدول الدوام الافتراضي لا توافقه قاعدة الدوام (الطابور «${ltr('07:15')}»: وقت الطابور يسبق بداية الدوام أو يساويها)، وبقي كما حُفظ حتى يُصحَّح في شاشة الإعدادات.`],
    [(b) => { b.settings.schedule = { start: '06:30', end: '13:30' }; },
      `جدول الدوام الافتراضي لا توافقه قاعدة الدوام (الطابور «${ltr('06:45')}»: وقت الطابور يسبق بداية الدوام أو يساويها)، وبقي كما حُفظ حتى يُصحَّح في شاشة الإعدادات.`],
    [(b) => { b.settings.schedule.assembly = ''; },
      'جدول الدوام الافتراضي لا توافقه قاعدة الدوام (الطابور «\u2066\u2069»: أوقات الدوام تُكتب بالساعة والدقيقة مثل 07:00)، وبقي كما حُفظ حتى يُصحَّح في شاشة الإعدادات.'],
    // A day's own schedule is read over the default, as the grid reads it.
    [(b) => { b.dailySchedules['2026-03-03'] = { start: '08:00', assembly: '07:45', end: '08:00' }; },
      `جدول الدوام ليوم ${ltr('2026-03-03')} لا توافقه قاعدة الدوام (نهاية الدوام «${ltr('08:00')}»: نهاية الدوام بعد بدايته)، وبقي كما حُفظ حتى يُصحَّح في شاشة الإعدادات.`],
  ];
  for (const [edit, note] of cases) {
    const b = base();
    edit(b);
    for (const [road, bring] of ROADS) {
      const { state, notes } = bring(structuredClone(b));
      assert.deepEqual(notes, [note], road);
      assert.deepEqual([state.settings.schedule, state.dailySchedules], [{ ...DEFAULT_SCHEDULE, ...b.settings.schedule }, b.dailySchedules], `${road}: kept as stored`);
    }
  }
});

test('of two records of one employee and day, the one the screens showed stays and the other is named', () => {
  const typed = { employeeId: 'e1', date: '2026-11-04', status: 'present', arrival: '06:40', note: 'كتبتها المشرفة' };
  // records as stored, the one that stays, the note
  const cases = [
    // The grid showed the record under the real day: a later one written "2026-11-4" never reached it.
    [[typed, { employeeId: 'e1', date: '2026-11-4', status: 'absent' }], typed,
      `حُذف سجل حضور واحد لموظف ويوم لهما سجل آخر بقي مكانه: «أحمد» ${ltr('2026-11-04')} (حُذف «غياب» المكتوب بتاريخ «${ltr('2026-11-4')}»، وبقي «حضور»).`],
    [[{ employeeId: 'e1', date: '2026-11-4', status: 'absent' }, typed], typed,
      `حُذف سجل حضور واحد لموظف ويوم لهما سجل آخر بقي مكانه: «أحمد» ${ltr('2026-11-04')} (حُذف «غياب» المكتوب بتاريخ «${ltr('2026-11-4')}»، وبقي «حضور»).`],
    // Two records under one key: the grid's index kept the later.
    [[{ employeeId: 'e1', date: '2026-11-04', status: 'absent' }, typed], typed,
      `حُذف سجل حضور واحد لموظف ويوم لهما سجل آخر بقي مكانه: «أحمد» ${ltr('2026-11-04')} (حُذف «غياب»، وبقي «حضور»).`],
    // The status deleted is named as stored: a text or a number as written, none as none.
    [[{ employeeId: 'e1', date: '2026-11-04', status: 'excused' }, { employeeId: 'e1', date: '2026-11-04', status: 7 }, typed], typed,
      `حُذف سجلا حضور لموظف ويوم لهما سجل آخر بقي مكانه: «أحمد» ${ltr('2026-11-04')} (حُذف «${ltr('excused')}»، وبقي «حضور»)، ` +
        `«أحمد» ${ltr('2026-11-04')} (حُذف «${ltr('7')}»، وبقي «حضور»).`],
  ];
  for (const [records, stays, note] of cases) {
    const b = base();
    b.records.push(...structuredClone(records));
    for (const [road, bring] of ROADS) {
      const brought = bring(structuredClone(b));
      assert.deepEqual(brought.state.records.filter((r) => r.employeeId === 'e1'), [stays], road);
      assert.ok(brought.notes.includes(note), `${road}\n${brought.notes.join('\n')}`);
      if (brought.stored) assert.deepEqual(brought.stored.records, brought.state.records, `${road}: the typed record stays in the database`);
    }
  }
});

test('records under an employee\'s numeric id stay that employee\'s on every road: grid, reports, import, removal', () => {
  const b = base();
  b.employees[1].id = 7;
  b.records = [{ employeeId: 7, date: '2026-03-02', status: 'present', arrival: '06:40' }];
  for (const [road, bring] of ROADS) {
    const brought = bring(structuredClone(b));
    assert.deepEqual(brought.state.records, [{ employeeId: '7', date: '2026-03-02', status: 'present', arrival: '06:40' }], road);
    if (brought.stored) assert.deepEqual(brought.stored.records, brought.state.records, road);
    const store = createStore();
    replaceState(store, brought.state);
    assert.equal(recordOf(store, '7', '2026-03-02')?.arrival, '06:40', `${road}: the grid finds it («تحضير الجميع» adds none)`);
    const daily = rowsOf(buildReport('daily', store.state, { day: '2026-03-02' }).request).find((r) => r.includes('سالم'));
    assert.ok(daily.includes('06:40') && !daily.includes('بلا سجل'), `${road}: ${daily}`);
    const imported = importMovements('1012345601,2026-03-02,06:30,in', store.state);
    assert.equal(imported.counts.conflicting, 1, `${road}: the import meets the stored arrival`);
    assert.deepEqual(monthRecordKeys(store, '2026-03'), ['7\u001f2026-03-02'], road);
    assert.equal(removeEmployee(store, '7'), 1, `${road}: the staff removal takes the record with it`);
  }
});

test('an employee id holding the key separator: the grid finds its records, and a month purge removes them', () => {
  const b = base();
  b.employees[1].id = 'e2\u001f';
  b.records = [
    { employeeId: 'e2\u001f', date: '2026-03-01', status: 'present', arrival: '06:40' },
    { employeeId: 'e2\u001f', date: '2026-04-01', status: 'absent' },
  ];
  for (const [road, bring] of ROADS) {
    const store = createStore();
    replaceState(store, bring(structuredClone(b)).state);
    const keys = monthRecordKeys(store, '2026-03');
    assert.equal(finder(store)('records', keys[0])?.arrival, '06:40', road);
    putRecords(store, [], keys);
    assert.deepEqual(store.state.records.map((r) => r.date), ['2026-04-01'], `${road}: March is gone, April stays`);
    assert.equal(recordOf(store, 'e2\u001f', '2026-03-01'), null, road);
  }
});

test('stored times are read as the grid reads them and said; a time nothing can read is kept and named', () => {
  const b = base();
  b.records = [
    { employeeId: 'e2', date: '2026-03-01', status: 'late', arrival: '7.30', departure: '13:30 ' },
    { employeeId: 'e2', date: '2026-03-02', status: 'late', arrival: '٠٧:٣٠', departure: '1330' },
    // A minute of one digit is read on no road: "7.3" may be a spreadsheet's 07:30.
    { employeeId: 'e2', date: '2026-03-03', status: 'present', arrival: '99:99', departure: '13.3' },
    { employeeId: 'e2', date: '2026-03-04', status: 'permission', permission: { type: 'personal', intervals: [{ from: '9.00', to: '10:00' }] } },
  ];
  for (const [road, bring] of ROADS) {
    const { state, notes } = bring(structuredClone(b));
    assert.deepEqual(state.records.map((r) => [r.arrival, r.departure]), [['07:30', '13:30'], ['07:30', '13:30'], ['99:99', '13.3'], [undefined, undefined]], road);
    assert.deepEqual(state.records[3].permission.intervals, [{ from: '09:00', to: '10:00' }], road);
    assert.deepEqual(notes, [
      `كُتب 5 أوقات بالساعة والدقيقة كما تقرؤه شاشة الحضور اليومي: «سالم» ${ltr('2026-03-01')} (الحضور «${ltr('7.30')}» ← ${ltr('07:30')})، ` +
        `«سالم» ${ltr('2026-03-01')} (الانصراف «${ltr('13:30 ')}» ← ${ltr('13:30')})، «سالم» ${ltr('2026-03-02')} (الحضور «${ltr('٠٧:٣٠')}» ← ${ltr('07:30')})، ` +
        `«سالم» ${ltr('2026-03-02')} (الانصراف «${ltr('1330')}» ← ${ltr('13:30')})، «سالم» ${ltr('2026-03-04')} (من «${ltr('9.00')}» ← ${ltr('09:00')}).`,
      `في وقتين ما لا تقرؤه شاشة الحضور اليومي وقتًا، وبقي كما حُفظ حتى يُصحَّح فيها: «سالم» ${ltr('2026-03-03')} (الحضور «${ltr('99:99')}»)، ` +
        `«سالم» ${ltr('2026-03-03')} (الانصراف «${ltr('13.3')}»).`,
    ], road);
    // 07:30 − 06:45: 45 minutes late, in the report as on the grid.
    const late = rowsOf(buildReport('late', state, { from: '2026-03-01', to: '2026-03-31' }).request);
    assert.deepEqual(late.map((r) => [r[2], r[3], r[5]]), [['01/03/2026', '07:30', '45'], ['02/03/2026', '07:30', '45']], road);
  }
});

test('dates in the forms the grid\'s day field reads are those days; a date that is none is left out and named', () => {
  const b = base();
  b.records.push(
    { employeeId: 'e1', date: '05/11/2026', status: 'present', arrival: '06:40' },
    { employeeId: 'e1', date: '2026/11/06', status: 'present', arrival: '06:40' },
    { employeeId: 'e1', date: '2026-11-08T00:00:00', status: 'present', arrival: '06:40' },
    { employeeId: 'e1', date: ' ٢٠٢٦-١١-٩ ', status: 'late', arrival: '07:10' },
    { employeeId: 'e1', date: '2026-02-30', status: 'present', arrival: '06:40' },
    { employeeId: 'e1', date: '', status: 'absent' },
  );
  for (const [road, bring] of ROADS) {
    const { state, notes, stored } = bring(structuredClone(b));
    assert.deepEqual(state.records.map((r) => r.date), ['2026-03-01', '2026-11-05', '2026-11-06', '2026-11-08', '2026-11-09'], road);
    assert.deepEqual(notes, [
      `كُتب 4 تواريخ بصيغة الأيام المحفوظة (مثل ${ltr('2026-03-01')}): «أحمد» ${ltr('2026-11-05')} (كُتب «${ltr('05/11/2026')}»)، ` +
        `«أحمد» ${ltr('2026-11-06')} (كُتب «${ltr('2026/11/06')}»)، «أحمد» ${ltr('2026-11-08')} (كُتب «${ltr('2026-11-08T00:00:00')}»)، «أحمد» ${ltr('2026-11-09')} (كُتب «${ltr(' ٢٠٢٦-١١-٩ ')}»).`,
      `حُذف سجلا حضور بتاريخ ليس يومًا من التقويم، فلا تعرضه شاشة ولا يحسبه تقرير: «أحمد» «${ltr('2026-02-30')}» (حضور)، «أحمد» «${ltr('')}» (غياب).`,
    ], road);
    if (stored) assert.deepEqual(stored.records, state.records, road);
    // November: 4 days at school; the 9th late 07:10 − 06:45 = 25 minutes.
    const monthly = buildReport('monthly', state, { from: '2026-11-01', to: '2026-11-30' }).request;
    assert.deepEqual(rowsOf(monthly).map((r) => r.slice(1, 3)), [['أحمد', '4'], ['سالم', '0']], road);
    const late = buildReport('late', state, { from: '2026-11-01', to: '2026-11-30' }).request;
    assert.deepEqual(rowsOf(late).map((r) => [r[0], r[2], r[3], r[5]]), [['أحمد', '09/11/2026', '07:10', '25']], road);
  }
});

test('a civil number is stored as ten ASCII digits on every road, so the import and the staff form find its employee', () => {
  // stored value, the note
  const cases = [
    [1012345600, 'حُوّلت قيمة رقمية واحدة إلى نص (معرّفات وسجلات مدنية وأرقام وظيفية).'],
    ['١٠١٢٣٤٥٦٠٠', 'كُتب سجل مدني واحد بالأرقام اللاتينية كما يحفظه نموذج الموظف.'],
    [' ۱۰۱۲۳۴۵۶۰۰ ', 'كُتب سجل مدني واحد بالأرقام اللاتينية كما يحفظه نموذج الموظف.'],
  ];
  for (const [national, note] of cases) {
    for (const [road, bring] of ROADS) {
      const what = `${road} ${JSON.stringify(national)}`;
      const b = base();
      b.employees[0].national = national;
      const { state, notes, stored } = bring(b);
      assert.equal(state.employees[0].national, '1012345600', what);
      assert.deepEqual(notes, [note], what);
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

test('records are kept as the daily grid keeps them: an absence or leave without times, only the intervals the grid takes', () => {
  const b = base();
  b.records.push(
    // The absence's arrival was written "7.40": the time left out is not named among the times rewritten.
    { employeeId: 'e1', date: '2026-03-01', status: 'absent', arrival: '7.40', departure: '13:00', lateMinutes: 55 },
    { employeeId: 'e1', date: '2026-03-02', status: 'leave', leaveType: 'sick', departure: '13:00' },
    { employeeId: 'e1', date: '2026-03-03', status: 'permission', arrival: '06:40', departure: '13:30',
      permission: { type: 'personal', intervals: [{ from: '10:00', to: '09:00' }, { from: '11:00', to: '11:30' }, { from: '9:5', to: '10:00' },
        { from: 9, to: '10:00' }, { from: '12.00', to: '12.00' }, { from: '12:00' }, '12:00-12:30'] } },
  );
  const notes = [
    'حُذف الحضور والانصراف من سجلي حضور لغياب أو إجازة؛ لا تحفظ شاشة الحضور اليومي أوقاتًا لهما.',
    `حُذف من فترات الاستئذان ما لا تقبله شاشة الحضور اليومي (6 فترات): «أحمد» ${ltr('2026-03-03')} (${ltr('10:00-09:00')} لا تنتهي بعد بدايتها)، ` +
      `«أحمد» ${ltr('2026-03-03')} (وقت البداية «${ltr('9:5')}» لا تقرؤه الشاشة)، «أحمد» ${ltr('2026-03-03')} (وقت البداية «${ltr('9')}» لا تقرؤه الشاشة)، ` +
      `«أحمد» ${ltr('2026-03-03')} (${ltr('12:00-12:00')} لا تنتهي بعد بدايتها)، «أحمد» ${ltr('2026-03-03')} (بلا وقت النهاية)، ….`,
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

// What only a person can mend on a screen is kept as stored and named on both roads: the grid shows a stored
// row whose times disagree held, with its warning; the staff form asks for ten digits at the next edit; a
// value of another kind than its field's is replaced by the screen that edits it.
test('what only a person can mend is kept as stored on both roads and named', () => {
  const b = base();
  b.records.push({ employeeId: 'e1', date: '2026-03-04', status: 'present', arrival: '13:00', departure: '7:40' });
  b.records[0].status = 3;
  b.employees[1].national = '12345';
  b.employees[0].active = 'false';
  b.dailySchedules['2026-03-05'] = 'عطلة';
  for (const [road, bring] of ROADS) {
    const { state, notes } = bring(structuredClone(b));
    assert.deepEqual(state.records[1], { employeeId: 'e1', date: '2026-03-04', status: 'present', arrival: '13:00', departure: '07:40' }, road);
    assert.deepEqual([state.records[0].status, state.employees[1].national, state.employees[0].active, state.dailySchedules], [3, '12345', 'false', {}], road);
    assert.deepEqual(notes.slice(1), [
      `حُذف ما ليس جدول دوام من جداول الأيام (يوم واحد)، فيتبع اليوم الجدول الافتراضي: ${ltr('2026-03-05')} (نص).`,
      `بقيت قيمتان من غير نوع حقلها كما حُفظت: «أحمد» «على رأس العمل» (نص)، «سالم» ${ltr('2026-03-01')} «الحالة» (رقم).`,
      `في سجل حضور واحد انصراف قبل الحضور، وبقي كما حُفظ حتى يُصحَّح أحد الوقتين في شاشة الحضور اليومي: «أحمد» ${ltr('2026-03-04')} (الحضور ${ltr('13:00')}، الانصراف ${ltr('07:40')}).`,
      `السجل المدني ليس عشرة أرقام لدى موظف واحد، وبقي كما حُفظ حتى يُصحَّح في شاشة الموظفين: «سالم» «${ltr('12345')}».`,
    ], road);
  }
});

test('names, jobs and notes are cut to the page\'s bounds on both roads, each named with whose it was', () => {
  const b = base();
  b.employees[0].job = 'معلم '.repeat(108) + 'أول'; // 543 characters
  b.records[0].note = 'ملاحظة '.repeat(60);
  for (const [road, bring] of ROADS) {
    const { state, notes, stored } = bring(structuredClone(b));
    assert.equal([...state.employees[0].job].length, 60, road);
    assert.equal([...state.records[0].note].length, 300, road);
    assert.deepEqual(notes, [`قُصّ نصان أطول من الحد الذي يحفظه التطبيق: «أحمد» (المسمى الوظيفي)، «سالم» ${ltr('2026-03-01')} (الملاحظة).`], road);
    if (stored) assert.deepEqual([stored.employees[0].job, stored.records[0].note], [state.employees[0].job, state.records[0].note]);
    assert.ok(buildReport('daily', state, { day: '2026-03-01' }).request, road);
  }
});

// A removal takes every record of its key, also where the store holds two (a state no intake held).
test('a cleared day or a purged month removes every record of its key from the store', () => {
  const cases = [
    ['the day cleared', () => ['e1\u001f2026-03-01']],
    ['the month purged', (store) => monthRecordKeys(store, '2026-03')],
  ];
  for (const [what, keys] of cases) {
    const store = createStore();
    const earlier = { employeeId: 'e1', date: '2026-03-01', status: 'absent' };
    const later = { employeeId: 'e1', date: '2026-03-01', status: 'present' };
    const april = { employeeId: 'e1', date: '2026-04-01', status: 'present' };
    store.state = { ...store.state, records: [earlier, later, april] };
    // The index holds the later record of the key, as the screens show it.
    store.recordsByDate = new Map([['2026-03-01', new Map([['e1', later]])], ['2026-04-01', new Map([['e1', april]])]]);
    putRecords(store, [], keys(store));
    assert.deepEqual(store.state.records.map((r) => r.date), ['2026-04-01'], what);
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

// A day's own schedule is read under its day as the day's records are: a key written as the grid's day field
// reads it is that day, so the grid and every report count the day by it.
test('a day\'s schedule follows its day when its date is rewritten; of two keys of one day the stored one stays', () => {
  const b = base();
  b.dailySchedules = { '05/11/2026': { assembly: '07:30', start: '07:45', end: '12:00' } };
  b.records.push({ employeeId: 'e1', date: '05/11/2026', status: 'present', arrival: '07:20' });
  for (const [road, bring] of ROADS) {
    const { state, notes, stored } = bring(structuredClone(b));
    assert.deepEqual(state.dailySchedules, { '2026-11-05': { assembly: '07:30', start: '07:45', end: '12:00' } }, road);
    assert.deepEqual(notes, [`كُتب تاريخان بصيغة الأيام المحفوظة (مثل ${ltr('2026-03-01')}): «أحمد» ${ltr('2026-11-05')} (كُتب «${ltr('05/11/2026')}»)، ` +
      `جدول يوم ${ltr('2026-11-05')} (كُتب «${ltr('05/11/2026')}»).`], road);
    if (stored) assert.deepEqual(stored.dailySchedules, state.dailySchedules, `${road}: saved under its day`);
    // 07:20 before the day's assembly at 07:30: on time (by the default's 06:45 it was printed 35 minutes late).
    assert.deepEqual(rowsOf(buildReport('late', state, { from: '2026-11-01', to: '2026-11-30' }).request), [], road);
    const daily = rowsOf(buildReport('daily', state, { day: '2026-11-05' }).request).find((r) => r.includes('أحمد'));
    assert.deepEqual([daily[4], daily[6], daily.at(-1)], ['07:20', '—', 'حضور'], `${road}: no lateness beside the arrival`);
  }
  const stays = { assembly: '07:00' };
  const other = { assembly: '07:10' };
  const later = { assembly: '07:20' };
  // days' schedules as stored, those kept, the note
  const cases = [
    [{ '2026-11-06': stays, '6/11/2026': other }, { '2026-11-06': stays }, `«${ltr('6/11/2026')}» (بقي جدول يوم ${ltr('2026-11-06')})`],
    [{ '6/11/2026': other, '2026-11-06': stays }, { '2026-11-06': stays }, `«${ltr('6/11/2026')}» (بقي جدول يوم ${ltr('2026-11-06')})`],
    [{ '6/11/2026': other, '2026-11-6': later }, { '2026-11-06': later }, `«${ltr('6/11/2026')}» (بقي جدول يوم ${ltr('2026-11-06')})`],
  ];
  for (const [days, kept, named] of cases) {
    for (const [road, bring] of ROADS) {
      const { state, notes } = bring({ ...base(), dailySchedules: structuredClone(days) });
      assert.deepEqual(state.dailySchedules, kept, road);
      assert.ok(notes.includes(`حُذف يوم واحد من جداول الأيام كُتب بصيغة أخرى ليوم له جدول آخر بقي مكانه: ${named}.`), `${road}\n${notes.join('\n')}`);
    }
  }
  // Days' schedules that are no table of days are left out and said on both roads; the restore takes the file.
  for (const days of [[{ assembly: '07:30' }], 'عطلة']) {
    for (const [road, bring] of ROADS) {
      const { state, notes } = bring({ ...base(), dailySchedules: days });
      assert.deepEqual(state.dailySchedules, {}, road);
      assert.deepEqual(notes, [`جداول الأيام ليست جدولًا بأيامها (${Array.isArray(days) ? 'قائمة' : 'نص'})، فحُذفت وتتبع الأيام كلها الجدول الافتراضي.`], road);
    }
  }
});

// What the intake found in a record it then left out for another of its day is not said: the notes of what was
// kept, cut or rewritten name only the records that stay.
test('the notes name only the records that stay', () => {
  const typed = { employeeId: 'e1', date: '2026-11-04', status: 'present', arrival: '06:40' };
  const b = base();
  b.records.push(
    { employeeId: 'e1', date: '2026-11-04', status: 'present', arrival: '99:99', departure: '7.30', note: 'ن'.repeat(400), lateMinutes: '5' },
    typed,
  );
  b.dailySchedules = { '2026-11-06': { assembly: '07:00' }, '6/11/2026': { assembly: '7.30', start: 7 } };
  for (const [road, bring] of ROADS) {
    const { state, notes } = bring(structuredClone(b));
    assert.deepEqual(state.records.filter((r) => r.employeeId === 'e1'), [typed], road);
    assert.deepEqual(notes, [
      `حُذف سجل حضور واحد لموظف ويوم لهما سجل آخر بقي مكانه: «أحمد» ${ltr('2026-11-04')} (حُذف «حضور»، وبقي «حضور»).`,
      `حُذف يوم واحد من جداول الأيام كُتب بصيغة أخرى ليوم له جدول آخر بقي مكانه: «${ltr('6/11/2026')}» (بقي جدول يوم ${ltr('2026-11-06')}).`,
    ], road);
  }
});

// Intervals that are no list, from a copy written by hand or another program: the grid cannot show them and no
// report counts them. They are left out and said, whose they were; a status the screens do not know is kept and
// said.
test('intervals that are no list are left out and named; a status the screens do not know is kept and named', () => {
  const b = base();
  b.records.push(
    { employeeId: 'e1', date: '2026-03-02', status: 'permission', permission: { type: 'personal', intervals: '09:00-10:00' } },
    { employeeId: 'e1', date: '2026-03-03', status: 'permission', permission: { type: 'official', intervals: { from: '09:00', to: '10:00' } } },
    { employeeId: 'e1', date: '2026-03-04', status: 'excused' },
    { employeeId: 'e1', date: '2026-03-05', status: 'Present', arrival: '06:40' },
    { employeeId: 'e1', date: '2026-03-06' },
    { employeeId: 'e1', date: '2026-03-07', status: null },
  );
  for (const [road, bring] of ROADS) {
    const { state, notes } = bring(structuredClone(b));
    const ahmad = state.records.filter((r) => r.employeeId === 'e1');
    assert.deepEqual(ahmad.map((r) => r.permission?.intervals), [[], [], undefined, undefined, undefined, undefined], road);
    assert.deepEqual(ahmad.map((r) => r.status), ['permission', 'permission', 'excused', 'Present', undefined, undefined], road);
    assert.deepEqual(notes, [
      `حُذفت فترات استئذان ليست قائمة فترات من سجلي حضور، فلا تعرضها شاشة الحضور اليومي ولا يحسبها تقرير: «أحمد» ${ltr('2026-03-02')} (نص «${ltr('09:00-10:00')}»)، «أحمد» ${ltr('2026-03-03')} (كائن).`,
      `في 4 سجلات حضور حالة لا تعرفها شاشة الحضور اليومي، وبقيت كما حُفظت حتى تُصحَّح فيها: «أحمد» ${ltr('2026-03-04')} («${ltr('excused')}»)، ` +
        `«أحمد» ${ltr('2026-03-05')} («${ltr('Present')}»)، «أحمد» ${ltr('2026-03-06')} (بلا حالة)، «أحمد» ${ltr('2026-03-07')} (بلا حالة).`,
    ], road);
  }
});
