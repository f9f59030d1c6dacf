// A schedule change carries the status and lateness of the records it governs in the same change, as the
// grid's late column and the reports count them; the save road stores both together.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createStore, finder, putDaySchedule, putSettings, replaceState, takeTouched } from '../../src/state/store.js';
import { createSaver, onPartStatus, onPatchReady, onSaveStatus, startPatch } from '../../src/state/saver.js';
import { scheduleFor } from '../../src/state/attendance.js';
import { lateMinutesOf } from '../../src/state/figures.js';
import { recordKey } from '../../src/state/model.js';
import { buildReport } from '../../src/reports/index.js';
import { FakeNative, converse } from '../../testing/fake-native.js';
import { NOTE_DAY, OWN_SCHEDULE_DAY, officeState } from '../reports/office.js';

function officeStore() {
  const store = createStore();
  replaceState(store, officeState());
  takeTouched(store);
  return store;
}

// The records that `edit` replaced, as [key, status, lateMinutes].
function changedBy(store, edit) {
  const before = new Map(store.state.records.map((r) => [recordKey(r.employeeId, r.date), r]));
  edit(store);
  return store.state.records.filter((r) => before.get(recordKey(r.employeeId, r.date)) !== r)
    .map((r) => [recordKey(r.employeeId, r.date), r.status, r.lateMinutes]);
}

const key = (id, day) => recordKey(id, `2026-03-${day}`);
const ownDay = OWN_SCHEDULE_DAY.slice(-2);
const noteDay = NOTE_DAY.slice(-2);
const defaultSchedule = { assembly: '07:05', start: '07:15', end: '13:30' };

test('a schedule change re-derives the present and late records it governs, and no other', () => {
  const everyDefaultDay = (date) => date !== OWN_SCHEDULE_DAY;
  const cases = [
    ['a later default assembly start: the days that follow the default', (s) => putSettings(s, { schedule: defaultSchedule }), everyDefaultDay, [
      [key('of-1', '01'), 'late', 13], // 07:18
      [key('of-3', '08'), 'present', 0], // 06:52
      [key('of-3', noteDay), 'present', 0], // 07:02
    ]],
    ['the day\'s own schedule removed: the day follows the default 06:50', (s) => putDaySchedule(s, OWN_SCHEDULE_DAY, null), (date) => date === OWN_SCHEDULE_DAY, [
      [key('of-1', ownDay), 'late', 35],
      [key('of-2', ownDay), 'late', 20], // present at 07:10 under the day's own 07:20
      [key('of-3', ownDay), 'late', 45],
      [key('of-4', ownDay), 'late', 10],
    ]],
    ['a day given its own schedule: that day only', (s) => putDaySchedule(s, NOTE_DAY, defaultSchedule), (date) => date === NOTE_DAY, [
      [key('of-3', noteDay), 'present', 0],
    ]],
    ['the same times again, and the names alone', (s) => {
      putDaySchedule(s, OWN_SCHEDULE_DAY, { ...officeState().dailySchedules[OWN_SCHEDULE_DAY] });
      putSettings(s, { school: 'اسم آخر', schedule: { ...officeState().settings.schedule } });
    }, () => false, []],
  ];
  for (const [name, edit, governed, expected] of cases) {
    const store = officeStore();
    assert.deepEqual(changedBy(store, edit), expected, name);
    // Every governed day at school with an arrival now stores what the grid's late column and the reports count.
    for (const r of store.state.records) {
      if (!governed(r.date) || (r.status !== 'present' && r.status !== 'late') || !r.arrival) continue;
      const late = lateMinutesOf(r, scheduleFor(store.state, r.date));
      assert.deepEqual([r.status, r.lateMinutes], [late > 0 ? 'late' : 'present', late], `${name}: ${r.employeeId} ${r.date}`);
    }
  }
});

test('an earlier default leaves the records of a day with its own schedule, and every other status, as stored', () => {
  const store = officeStore();
  const before = store.state.records;
  putSettings(store, { schedule: { assembly: '06:20', start: '06:40', end: '13:00' } });
  store.state.records.forEach((r, i) => {
    if (r.date === OWN_SCHEDULE_DAY || (r.status !== 'present' && r.status !== 'late')) assert.equal(r, before[i], `${r.employeeId} ${r.date}`);
    else assert.equal(r.status, 'late', `${r.employeeId} ${r.date}: every arrival is after 06:20`);
  });
});

test('the grid\'s status and the reports\' status agree after a new default schedule', () => {
  const store = officeStore();
  putSettings(store, { schedule: defaultSchedule });
  const { request } = buildReport('daily-summary', store.state, { day: NOTE_DAY });
  const printed = request.pages.flatMap((p) => p.rows ?? []).map((row) => row[3]);
  const REPORT_STATUS = { present: 'حضور', late: 'تأخير' };
  const stored = store.state.employees.map((e) => store.state.records.find((r) => r.employeeId === e.id && r.date === NOTE_DAY));
  stored.forEach((r, i) => {
    if (REPORT_STATUS[r.status]) assert.equal(printed[i], REPORT_STATUS[r.status], r.employeeId);
  });
});

test('a schedule change and the records it re-derived are one change, and one save stores both', () => {
  const stored = officeState();
  const native = new FakeNative(stored, 5);
  const store = officeStore();
  const version = store.version;
  assert.equal(putSettings(store, { schedule: defaultSchedule }), 3, 'the count the settings screen tells');
  assert.equal(store.version, version + 1);
  const touched = takeTouched(store);
  assert.deepEqual([...touched.sections], ['settings']);
  assert.deepEqual([...touched.items.records].sort(), [key('of-1', '01'), key('of-3', '08'), key('of-3', noteDay)].sort());

  const saver = createSaver(native.revision);
  let outcome = null;
  converse(native, startPatch(saver, store.state, touched, { find: finder(store) }), (name, reply) => {
    if (name === 'receiveNativePatchReady') return onPatchReady(saver, reply);
    if (name === 'receiveNativePatchPartStatus') return onPartStatus(saver, reply);
    outcome = onSaveStatus(saver, reply);
    return null;
  });
  assert.equal(outcome.ok, true);
  assert.deepEqual(native.state(), store.state);
});
