import test from 'node:test';
import assert from 'node:assert/strict';
import { createLoader, onComplete, onHeader, onPage } from '../../src/state/load.js';
import { createSaver, onSaveStatus, startPatch, startWhole } from '../../src/state/saver.js';
import { irregularKeys } from '../../src/state/patch.js';
import { idFixNotes, withItemIds } from '../../src/state/model.js';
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
  assert.deepEqual(replaceState(store, state), { idsGiven: 0, idsChanged: 0 });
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
  assert.deepEqual(fixed, { idsGiven: 0, idsChanged: 1 });
  assert.deepEqual(idFixNotes(fixed.idsGiven, fixed.idsChanged), ['غُيّر معرّف 1 عنصرًا مكررًا أو رقميًا؛ تبقى سجلات الحضور لأول موظف بالمعرّف.']);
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
