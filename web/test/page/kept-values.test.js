// Whatever the one intake keeps as stored (values of another kind, statuses and times no screen writes), every
// screen can draw: the daily grid draws each such record in its row and the rows after it, every report
// builds over it, and each screen of the page mounts over a state full of them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom, textOf } from '../../testing/fake-dom.js';

installFakeDom();
const { mount } = await import('../../src/screens/attendance.js');
const { SCREENS } = await import('../../src/screens/index.js');
const { createStore, replaceState } = await import('../../src/state/store.js');
const { buildReport } = await import('../../src/reports/index.js');
const { reportFile } = await import('../../src/reports/files.js');
const { readRestoreFile } = await import('../../src/state/restore.js');
const { employeeError, employeeFromForm, formNote, formText, recordKey } = await import('../../src/state/model.js');

const DAY = '2026-03-01';
const MONTH = { from: '2026-03-01', to: '2026-03-31' };
const REPORTS = [
  ['daily', { day: DAY }], ['daily-summary', { day: DAY }], ['daily-combined', { day: DAY }],
  ['individual', { employeeId: 'e1', ...MONTH }], ['employee-events', { employeeId: 'e1', ...MONTH }],
  ['monthly', MONTH], ['permission-monthly', MONTH], ['absence-matrix', MONTH], ['late', MONTH],
  ['remote-leave', MONTH], ['rankings', MONTH], ['analytics', { ...MONTH, unit: 'count' }],
  ['search', { query: 'أح', employeeIds: ['e1'] }],
];

// Records as a hand, another program or an older page stored them, each a value the intake keeps (or, for
// intervals that are no list, mends) rather than refuses.
const KEPT = [
  ['a status of another kind', { status: 3 }],
  ['statuses of other kinds still', { status: true }], ['a status that is an object', { status: { a: 1 } }], ['a status that is a list', { status: [] }],
  ['statuses the screens do not know', { status: 'excused' }],
  ['a status in other letters', { status: 'Present' }],
  ['no status', {}],
  ['an arrival stored as a number', { status: 'present', arrival: 1330 }],
  ['times the grid cannot read', { status: 'late', arrival: '7:5', departure: '25:00' }],
  ['a time of spaces', { status: 'present', arrival: '   ' }],
  ['a late day whose arrival is spaces', { status: 'late', arrival: '   ' }],
  ['times of other kinds', { status: 'present', arrival: ['07:00'], departure: { t: 1 } }],
  ['a permission that is a text', { status: 'permission', permission: 'personal' }],
  ['intervals that are a text', { status: 'permission', permission: { type: 'personal', intervals: '09:00-10:00' } }],
  ['intervals that are an object', { status: 'permission', permission: { type: 7, intervals: { from: '09:00' } } }],
  ['intervals that are a number', { status: 'permission', permission: { intervals: 5 } }],
  ['intervals of texts and unreadable times', { status: 'permission', permission: { type: 'official', intervals: ['09:00-10:00', { from: '9:5', to: 10 }] } }],
  ['a note of another kind', { status: 'present', note: { text: 'x' } }],
  ['a leave and a remote day of other kinds', { status: 'leave', leaveType: 5, remote: {} }],
  ['late minutes that are no number', { status: 'late', arrival: '07:30', lateMinutes: 'abc' }],
  ['a source and file times of other kinds', { status: 'present', arrival: '06:40', fileTimes: 'x', source: 7 }],
];

function stateWith(fields) {
  return {
    settings: { school: 'مدرسة', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
    dailySchedules: {},
    employees: [{ id: 'e1', name: 'أحمد', national: '1012345600' }, { id: 'e2', name: 'سالم', national: '1012345601' }],
    records: [{ employeeId: 'e1', date: DAY, ...fields }, { employeeId: 'e2', date: DAY, status: 'present', arrival: '06:40' }],
  };
}

// The daily grid of DAY over `store`, as a person sees its rows: each row's text, and with the titles of its
// cells and boxes; `typed` the fields typed into the first employee's row and held. `notices` gets what the
// grid tells.
function gridRows(store, typed = null, notices = []) {
  const heldRows = new Map(typed ? [[recordKey('e1', DAY), typed]] : []);
  const app = { store, ui: { attendanceDate: DAY, heldRows, notices: [] }, notify: (message) => notices.push(message), dismiss() {} };
  const root = document.createElement('div');
  mount(root, app);
  const titles = (node) => [node.getAttribute?.('title') ?? '', ...(node.childNodes ?? []).flatMap(titles)].filter(Boolean);
  return root.querySelectorAll('tbody tr').map((tr) => ({ employee: tr.dataset.employee, text: textOf(tr), titles: titles(tr) }));
}

// What a script leaks where it shows a value it did not name: "undefined", "NaN", "[object Object]", a bare
// null (a note may say "(null)" of the JSON value it names).
const LEAKED = /undefined|NaN|\[object |(?<!\()null(?!\))/;

test('every record the intake keeps is drawn in its grid row, with the rows after it, and every report builds over it', () => {
  for (const [what, fields] of KEPT) {
    const restored = readRestoreFile(JSON.stringify(stateWith(fields)));
    assert.equal(restored.error, undefined, what);
    const store = createStore();
    replaceState(store, stateWith(fields));
    assert.deepEqual(store.state, restored.state, `${what}: both roads keep the same`);
    const rows = gridRows(store);
    assert.deepEqual(rows.map((r) => r.employee), ['e1', 'e2'], what);
    assert.ok(!rows.some((r) => r.text.includes('تعذّر عرض')), `${what}: ${rows[0].text}`);
    assert.ok(rows[1].text.includes('06:40'), `${what}: the row after it`);
    for (const [kind, choice] of REPORTS) {
      let built;
      assert.doesNotThrow(() => { built = buildReport(kind, store.state, choice); }, `${what}: ${kind}`);
      assert.doesNotMatch(JSON.stringify(built), LEAKED, `${what}: ${kind}`);
    }
    // Nothing the grid or the notes say of it leaks a value unnamed; nor does a held row over it: a departure
    // typed before a stored arrival of 09:00.
    const notices = [];
    const heldOver = createStore();
    replaceState(heldOver, stateWith({ ...fields, arrival: '09:00' }));
    const said = [...rows, ...gridRows(heldOver, { departure: '08:00' }, notices)].flatMap((r) => [r.text, ...r.titles]);
    for (const text of [...said, ...notices, ...restored.notes]) assert.doesNotMatch(text, LEAKED, `${what}: ${text}`);
  }
});

// A person's name, civil number or job stored as a value of another kind (a hand-edited or old copy) is kept
// by the intake; every report names it as the daily grid names a stored value: an object «كائن», a list
// «قائمة», a number as written. So the PDF's rows and identity band, the files and the files' names never say
// "[object Object]".
test('a name, civil number or job of another kind is named in every report and its files by its kind', () => {
  const state = stateWith({ status: 'absent' });
  state.employees[0] = { id: 'e1', name: { first: 'أحمد' }, national: 1012345600, job: ['معلم'] };
  state.records.push({ employeeId: 'e1', date: '2026-03-02', status: 'late', arrival: '07:30' },
    { employeeId: 'e1', date: '2026-03-03', status: 'permission', permission: { type: 'personal', intervals: [{ from: '09:00', to: '10:00' }] } },
    { employeeId: 'e1', date: '2026-03-04', status: 'leave', leaveType: 'annual' });
  for (const [kind, choice] of REPORTS) {
    const report = buildReport(kind, state, choice);
    const files = ['xlsx', 'csv'].map((format) => reportFile(report, format));
    assert.doesNotMatch(JSON.stringify(report.request), LEAKED, kind);
    assert.doesNotMatch(new TextDecoder().decode(files[1].bytes), LEAKED, `${kind} csv`);
    for (const { name } of files) assert.doesNotMatch(name, LEAKED, `${kind}: ${name}`);
    const cells = report.tables.flatMap((t) => [...(t.identity ?? []).map((c) => c.value), ...t.rows.flat()]);
    assert.ok(cells.includes('كائن'), `${kind}: the name is named by its kind`);
  }
  const individual = buildReport('individual', state, { employeeId: 'e1', ...MONTH });
  assert.deepEqual(individual.request.pages[0].identity.map((c) => c.value), ['كائن', '1012345600', 'قائمة']);
  assert.equal(reportFile(individual, 'csv').name, 'التقرير الفردي_كائن_2026-03-01_2026-03-31.csv');
});

test('a held row names the stored status as the load\'s notice names it, none and values of other kinds among them', () => {
  const cases = [
    [{}, 'بلا حالة'], [{ status: 3 }, '«3»'], [{ status: 'excused' }, '«excused»'],
    [{ status: { a: 1 } }, 'كائن'], [{ status: [] }, 'قائمة'], [{ status: 'present' }, '«حاضر»'],
  ];
  for (const [fields, named] of cases) {
    const store = createStore();
    replaceState(store, stateWith({ ...fields, arrival: '09:00' }));
    const [row, reason] = gridRows(store, { departure: '08:00' });
    assert.equal(row.employee, 'e1');
    assert.match(reason.text, new RegExp(`المحفوظ: ${named}، الحضور 09:00`), JSON.stringify(fields));
  }
});

test('a row the grid cannot draw says so in its place, and the rows after it are drawn', () => {
  const store = createStore();
  replaceState(store, stateWith({ status: 'present' }));
  // No stored value does this any more; a record whose reading throws stands for whatever one might.
  const broken = { employeeId: 'e1', date: DAY, status: 'present', get note() { throw new Error('قيمة لا تُقرأ'); } };
  store.recordsByDate.get(DAY).set('e1', broken);
  const rows = gridRows(store);
  assert.deepEqual(rows.map((r) => r.employee), ['e1', 'e2']);
  assert.equal(rows[0].text, '1أحمدتعذّر عرض هذا الصف: قيمة لا تُقرأ');
  assert.ok(rows[1].text.includes('06:40'));
});

test('every screen mounts over a state whose every section holds values the intake keeps as stored', async () => {
  globalThis.webkit = { messageHandlers: new Proxy({}, { get: () => ({ postMessage() {} }) }) };
  const { createApp } = await import('../../src/page.js');
  const app = createApp({ memory: null });
  replaceState(app.store, {
    settings: { school: true, principal: 5, schedule: { start: '07:00', assembly: '07:15', end: 13 } },
    dailySchedules: { [DAY]: { start: 7 } },
    employees: [
      { id: 'e1', name: { first: 'أحمد' }, national: '12', job: ['x'], active: 'false', specialty: 4, employeeNumber: {} },
      { id: 'e2', name: 'سالم', national: '1012345601' },
    ],
    records: [
      { employeeId: 'e1', date: DAY, status: 'permission', permission: { type: 9, intervals: 'x' }, note: {}, arrival: '7:5' },
      { employeeId: 'e2', date: DAY, status: 'x', arrival: '06:40' },
    ],
    sourceArchives: [{ id: 'a', kind: 5, fileName: {}, importedAt: 3, rows: 'x', counts: 'y', period: 7 }],
  });
  app.ui.phase = 'ready';
  app.ui.attendanceDate = DAY;
  for (const [key, screen] of SCREENS) {
    const root = document.createElement('div');
    assert.doesNotThrow(() => { const view = screen.mount(root, app) || {}; view.update?.('all'); }, key);
    assert.ok(root.childNodes.length > 0, `${key} shows something`);
    assert.doesNotMatch(textOf(root), LEAKED, `${key} names every value it shows`);
  }
});

// The staff form over an employee whose fields a hand-edited copy stored as values of other kinds: a box over
// such a value is empty and says what is stored; saving stores what the person typed in its place, keeps what
// they did not type over, and never a text the person did not write ("[object Object]").
test('the staff form never stores the text of a value of another kind that the person did not type', () => {
  const stored = { id: 'e1', name: { first: 'أحمد' }, national: '1012345600', job: ['معلم'], specialty: 4, employeeNumber: {} };
  assert.deepEqual(['name', 'job', 'specialty', 'employeeNumber'].map((k) => formText(stored[k])), [null, null, '4', null]);
  assert.equal(formNote(stored.name), 'المحفوظ كائن؛ اكتب ما يحل محله.');
  assert.equal(formNote(stored.specialty), '');
  assert.equal(employeeError(employeeFromForm(stored), []), 'اكتب اسم الموظف.');
  const typed = employeeFromForm({ ...stored, name: ' أَحْمَدُ ' });
  assert.equal(employeeError(typed, []), 'اكتب المسمى الوظيفي.');
  const saved = employeeFromForm({ ...stored, name: 'أَحْمَدُ', job: 'معلم' });
  assert.equal(employeeError(saved, []), '');
  assert.deepEqual(saved, { id: 'e1', name: 'أَحْمَدُ', national: '1012345600', job: 'معلم', specialty: '4', employeeNumber: {} });
});
