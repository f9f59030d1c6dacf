import test from 'node:test';
import assert from 'node:assert/strict';
import { createLoader, onComplete, onHeader, onPage } from '../../src/state/load.js';
import { createSaver, onPartStatus, onPatchReady, onSaveStatus, startPatch, startWhole } from '../../src/state/saver.js';
import { scheduleFor } from '../../src/state/attendance.js';
import { lateMinutesOf, permissionMinutes } from '../../src/state/figures.js';
import { buildReport } from '../../src/reports/index.js';
import { irregularKeys } from '../../src/state/patch.js';
import { withItemIds } from '../../src/state/model.js';
import {
  changedSinceSave, createStore, finder, putEmployee, replaceState, savedUpTo, takeTouched,
} from '../../src/state/store.js';
import { FakeNative, converse } from '../../testing/fake-native.js';

// The database keeps JSON with object keys sorted; a load gives them back in that order.
function sortedKeys(value) {
  if (Array.isArray(value)) return value.map(sortedKeys);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.keys(value).sort().map((k) => [k, sortedKeys(value[k])]));
}

function loadFrom(native) {
  const loader = createLoader();
  const [, header] = native.startLoad();
  converse(native, onHeader(loader, header), (name, payload) =>
    (name === 'receiveNativePagedPage' ? onPage(loader, payload) : onComplete(loader, payload)));
  assert.equal(loader.phase, 'done');
  return loader.result;
}

const saved = () => sortedKeys({
  settings: { educationOffice: 'تعليم الرياض', school: 'مدرسة', attendanceOfficer: 'خالد', principal: 'سالم',
    schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
  dailySchedules: { '2025-03-03': { start: '08:00', assembly: '07:45', end: '13:00' } },
  employees: [{ id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم' }],
  records: [{ employeeId: 'e1', date: '2025-03-01', status: 'present' }],
  sourceArchives: [],
});

test('a load with no edit leaves nothing to save and keeps the revision', () => {
  const native = new FakeNative(saved(), 7);
  const { state, revision } = loadFrom(native);
  const store = createStore();
  assert.deepEqual(replaceState(store, state), { idsGiven: 0, idsChanged: 0, notes: [] });
  assert.equal(changedSinceSave(store), false);
  const saver = createSaver(revision);
  assert.equal(startPatch(saver, store.state, takeTouched(store), { find: finder(store) }), null);
  assert.equal(native.revision, 7);

  // An edit is saved, and afterwards nothing is left.
  putEmployee(store, { ...store.state.employees[0], job: 'وكيل' });
  assert.equal(changedSinceSave(store), true);
});

test('a load that fills in what the state lacks saves that once', () => {
  const store = createStore();
  replaceState(store, { settings: { school: 'مدرسة' }, employees: [], records: [] });
  assert.deepEqual([...store.touched.sections].sort(), ['dailySchedules', 'settings']);
  assert.equal(changedSinceSave(store), true);
});

test('employees and archive entries get usable, unique and stable ids', () => {
  const cases = [
    // [employees' ids, expected ids, given, changed]
    [['e1', 'e1'], ['e1', 'e1-2'], 0, 1],
    [['e1', 'e1', 'e1-2'], ['e1', 'e1-3', 'e1-2'], 0, 1],
    [[undefined, ''], ['emp-auto-1', 'emp-auto-2'], 2, 0],
    [[null, { x: 1 }, 'emp-auto-2'], ['emp-auto-1', 'emp-auto-2-2', 'emp-auto-2'], 2, 0],
    [[42, '42'], ['42-2', '42'], 0, 1],
    [[42, 'e2'], ['42', 'e2'], 0, 1],
    [['e1', 'e2'], ['e1', 'e2'], 0, 0],
  ];
  for (const [ids, expected, given, changed] of cases) {
    const state = { employees: ids.map((id) => (id === undefined ? { name: 'x' } : { id, name: 'x' })), sourceArchives: [] };
    const fixed = withItemIds(state);
    assert.deepEqual(fixed.state.employees.map((e) => e.id), expected, JSON.stringify(ids));
    assert.deepEqual([fixed.given, fixed.changed], [given, changed], JSON.stringify(ids));
    assert.deepEqual(withItemIds(state).state, fixed.state, 'the same state gets the same ids');
    assert.deepEqual(irregularKeys({ records: [], ...fixed.state }), []);
  }
  const archives = withItemIds({ employees: [], sourceArchives: [{ kind: 'csv-import' }, { id: 'a' }, { id: 'a' }] });
  assert.deepEqual(archives.state.sourceArchives.map((a) => a.id), ['archive-auto-1', 'a', 'a-2']);
  const clean = saved();
  assert.equal(withItemIds(clean).state, clean, 'a state with usable ids is kept as it is');
});

// The save loop: a state whose ids had to be fixed goes whole once; once that save succeeded nothing is
// left to save until the person changes something.
test('after a successful whole save of a loaded state nothing is saved again until an edit', () => {
  const native = new FakeNative({ settings: {}, employees: [], records: [] }, 3);
  const store = createStore();
  const loaded = {
    ...saved(),
    employees: [{ id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم' }, { id: 'e1', name: 'سالم', national: '1234567891', job: 'معلم' }],
  };
  assert.ok(irregularKeys(loaded).length > 0);
  const fixed = replaceState(store, loaded);
  assert.deepEqual(fixed, { idsGiven: 0, idsChanged: 1, notes: ['غُيّر المعرّف المكرر أو الرقمي في عنصر واحد؛ تبقى سجلات الحضور لأول موظف بالمعرّف.'] });
  assert.equal(changedSinceSave(store), true);
  const saver = createSaver(3);
  let saves = 0;
  for (let round = 0; round < 5 && changedSinceSave(store); round += 1) {
    const version = store.version;
    converse(native, startWhole(saver, store.state), (name, reply) => {
      if (onSaveStatus(saver, reply).ok) savedUpTo(store, version);
      return null;
    });
    saves += 1;
  }
  assert.equal(saves, 1);
  assert.equal(native.revision, 4);
  assert.deepEqual(native.state().employees.map((e) => e.id), ['e1', 'e1-2']);
  assert.deepEqual(irregularKeys(store.state), []);

  putEmployee(store, { ...store.state.employees[1], job: 'وكيل' });
  assert.equal(changedSinceSave(store), true);
});

// Older files wrote times with a one-digit hour. The figures read "HH:MM" only, so a load writes such a
// time in that form (one patch of the records it changed) and the reports count it; a load of times already
// in that form writes nothing (the first test).
test('a time stored with a one-digit hour is loaded as that time, counted, and stored back once', () => {
  const older = saved();
  older.settings.schedule.assembly = '6:45';
  older.records = [
    { employeeId: 'e1', date: '2025-03-01', status: 'late', arrival: '7:30', departure: '13:30' },
    { employeeId: 'e1', date: '2025-03-02', status: 'permission', arrival: '06:40',
      permission: { type: 'personal', intervals: [{ from: '9:00', to: '10:30' }] } },
    { employeeId: 'e1', date: '2025-03-04', status: 'present', arrival: '06:40' },
  ];
  const native = new FakeNative(sortedKeys(older), 7);
  const { state, revision } = loadFrom(native);
  const store = createStore();
  replaceState(store, state);
  const [late, permit, kept] = store.state.records;
  assert.deepEqual([store.state.settings.schedule.assembly, late.arrival, permit.permission.intervals[0].from], ['06:45', '07:30', '09:00']);
  assert.equal(kept, state.records[2], 'a record with nothing to write is the object loaded');
  assert.equal(lateMinutesOf(late, scheduleFor(store.state, late.date)), 45);
  assert.equal(permissionMinutes(permit), 90);
  const rows = buildReport('late', store.state, { from: '2025-03-01', to: '2025-03-31' }).request.pages[0].rows;
  assert.deepEqual(rows.map((r) => r.slice(3, 6)), [['07:30', '06:45', '45']]);

  assert.equal(changedSinceSave(store), true);
  const saver = createSaver(revision);
  const patch = startPatch(saver, store.state, takeTouched(store), { find: finder(store) });
  assert.ok(patch, 'the padded times are written');
  let outcome = null;
  converse(native, patch, (name, reply) => {
    if (name === 'receiveNativePatchReady') return onPatchReady(saver, reply);
    if (name === 'receiveNativePatchPartStatus') return onPartStatus(saver, reply);
    outcome = onSaveStatus(saver, reply);
    return null;
  });
  assert.equal(outcome.ok, true);
  assert.equal(native.revision, 8);
  assert.deepEqual(native.state().records.map((r) => r.arrival), ['07:30', '06:40', '06:40']);
  assert.equal(native.state().settings.schedule.assembly, '06:45');
});
