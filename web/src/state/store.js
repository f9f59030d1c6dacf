// The one place where the page's state changes. Every change replaces the objects it touches (never edits
// them in place), so that a patch being sent keeps the values it was built from. Listeners are told after
// each change; the screens redraw from the state.

import { ITEM_KINDS, emptyState, itemKey, monthOf, recordKey, recordKeyParts, sameValue } from './model.js';
import { emptyTouched, mergeTouched } from './patch.js';
import { scheduleFor } from './attendance.js';
import { underSchedule } from './figures.js';
import { takeInState } from './intake.js';

export function createStore() {
  const store = {
    state: emptyState(),
    employeesById: new Map(),
    recordsByDate: new Map(), // date → Map(employeeId → record)
    touched: emptyTouched(), // keys changed since the last takeTouched: what the next patch sends
    version: 0, // raised by every change
    savedVersion: 0, // the version that the last successful save stored; -1 while a load's fixes are unsaved
    listeners: new Set(),
  };
  return store;
}

// Hands over the keys changed so far and starts a new set; give them back with returnTouched when their
// save failed.
export function takeTouched(store) {
  const touched = store.touched;
  store.touched = emptyTouched();
  return touched;
}

export function returnTouched(store, touched) {
  mergeTouched(store.touched, touched);
}

// Finds an item by kind and row key through the indexes.
export function finder(store) {
  return (kind, key) => {
    if (kind === 'employees') return store.employeesById.get(key) || null;
    if (kind === 'records') {
      const [employeeId, date] = recordKeyParts(key);
      return recordOf(store, employeeId, date);
    }
    return store.state[kind].find((item) => itemKey(kind, item) === key) || null;
  };
}

export function subscribe(store, listener) {
  store.listeners.add(listener);
  return () => store.listeners.delete(listener);
}

function changed(store, what) {
  store.version += 1;
  for (const listener of store.listeners) listener(what);
}

function indexRecord(store, record) {
  let day = store.recordsByDate.get(record.date);
  if (!day) store.recordsByDate.set(record.date, (day = new Map()));
  day.set(record.employeeId, record);
}

// Replaces the whole state (after a load) and rebuilds the indexes. The state is taken in by the page's one
// intake (intake.js takeInState): ids given, times and dates read as the screens read them, the screens'
// rules held. What it mended or left out counts as touched, so that the save that follows stores it; sections
// equal in value (whatever the order of their keys) are not touched. Employees and archive entries without a
// usable id get one: the native store keys such rows by position, which no patch can name, so the caller
// saves the state whole. Returns {idsGiven, idsChanged, notes}: the notes are the sentences for the page to
// tell the person in one notice. A load that fixed nothing leaves nothing to save.
export function replaceState(store, state) {
  const taken = takeInState(state);
  store.state = taken.state;
  store.touched = emptyTouched();
  for (const kind of ITEM_KINDS) for (const key of taken.touched[kind]) store.touched.items[kind].add(key);
  for (const key of ['settings', 'dailySchedules']) {
    if (!sameValue(state[key], store.state[key])) store.touched.sections.add(key);
  }
  store.employeesById = new Map();
  for (const e of store.state.employees) store.employeesById.set(e.id, e);
  store.recordsByDate = new Map();
  for (const r of store.state.records) indexRecord(store, r);
  changed(store, 'all');
  const fixed = store.touched.sections.size > 0 || ITEM_KINDS.some((kind) => store.touched.items[kind].size > 0);
  store.savedVersion = fixed ? -1 : store.version;
  return { idsGiven: taken.given, idsChanged: taken.changed, notes: taken.notes };
}

// Whether the state changed since the last successful save: what a save road tests before it starts, so
// that a save never follows a save that left nothing new to store.
export function changedSinceSave(store) {
  return store.version !== store.savedVersion;
}

// A save road that succeeded: it stored the state as it was at `version` (store.version when the road
// started). Changes made while it ran raise the version past it and are saved by the next road.
export function savedUpTo(store, version) {
  store.savedVersion = version;
}

export function recordOf(store, employeeId, date) {
  const day = store.recordsByDate.get(date);
  return day ? day.get(employeeId) || null : null;
}

export function putEmployee(store, employee) {
  const list = store.state.employees;
  const index = list.findIndex((e) => e.id === employee.id);
  const employees = index < 0 ? [...list, employee] : list.map((e, i) => (i === index ? employee : e));
  store.state = { ...store.state, employees };
  store.employeesById.set(employee.id, employee);
  store.touched.items.employees.add(employee.id);
  changed(store, 'employees');
}

// Removes an employee and every record of theirs; returns the number of records removed.
export function removeEmployee(store, id) {
  for (const r of store.state.records) if (r.employeeId === id) store.touched.items.records.add(recordKey(r.employeeId, r.date));
  store.touched.items.employees.add(id);
  const records = store.state.records.filter((r) => r.employeeId !== id);
  const removed = store.state.records.length - records.length;
  store.state = { ...store.state, employees: store.state.employees.filter((e) => e.id !== id), records };
  store.employeesById.delete(id);
  for (const day of store.recordsByDate.values()) day.delete(id);
  changed(store, 'employees');
  return removed;
}

// Sets the records given (at most one per employee and date: a record replaces the one with its key) and
// removes every record whose key is in `removeKeys`, the one the index shows and any other of that key.
// Old records are found through the index, so an edit costs one pass over the array without building keys.
export function putRecords(store, records, removeKeys = []) {
  let next = store.state.records.slice();
  const drop = new Map(); // date → employee ids whose records of that day go
  for (const key of removeKeys) {
    const [employeeId, date] = recordKeyParts(key);
    if (!drop.has(date)) drop.set(date, new Set());
    drop.get(date).add(employeeId);
    const day = store.recordsByDate.get(date);
    if (day) day.delete(employeeId);
    store.touched.items.records.add(key);
  }
  if (drop.size) next = next.filter((r) => !drop.get(r.date)?.has(r.employeeId));
  for (const record of records) {
    const old = recordOf(store, record.employeeId, record.date);
    const index = old ? next.indexOf(old) : -1;
    if (index >= 0) next[index] = record; else next.push(record);
    indexRecord(store, record);
    store.touched.items.records.add(recordKey(record.employeeId, record.date));
  }
  store.state = { ...store.state, records: next };
  changed(store, 'records');
}

export function putArchive(store, entry) {
  const list = store.state.sourceArchives.filter((a) => itemKey('sourceArchives', a) !== entry.id);
  store.state = { ...store.state, sourceArchives: [...list, entry] };
  store.touched.items.sourceArchives.add(entry.id);
  changed(store, 'sourceArchives');
}

// A schedule change in the same edit as the records it governs: every present or late record whose day's
// assembly start differs between `before` and the state now takes its status and lateness under the day's
// new schedule (underSchedule). Only `records` are looked at. Returns how many records changed.
function reschedule(store, before, records) {
  const schedules = new Map(); // date → [schedule before, schedule now]
  const replaced = new Map(); // old record → new record
  for (const record of records) {
    if (record.status !== 'present' && record.status !== 'late') continue;
    let pair = schedules.get(record.date);
    if (!pair) schedules.set(record.date, (pair = [scheduleFor(before, record.date), scheduleFor(store.state, record.date)]));
    if (pair[0].assembly === pair[1].assembly) continue;
    const next = underSchedule(record, pair[1]);
    if (next !== record) replaced.set(record, next);
  }
  if (replaced.size === 0) return 0;
  for (const next of replaced.values()) {
    indexRecord(store, next);
    store.touched.items.records.add(recordKey(next.employeeId, next.date));
  }
  store.state = { ...store.state, records: store.state.records.map((r) => replaced.get(r) ?? r) };
  return replaced.size;
}

// Sets settings fields. A new default schedule re-derives, in the same change, the records of every day
// that follows it; returns how many records changed.
export function putSettings(store, settings) {
  const before = store.state;
  store.state = { ...store.state, settings: { ...store.state.settings, ...settings } };
  store.touched.sections.add('settings');
  const rescheduled = sameValue(before.settings?.schedule, store.state.settings.schedule)
    ? 0 : reschedule(store, before, store.state.records);
  changed(store, 'settings');
  return rescheduled;
}

// Sets a day's own schedule, or removes it (null) so the day follows the default; the day's records are
// re-derived in the same change. Returns how many records changed.
export function putDaySchedule(store, date, schedule) {
  const before = store.state;
  const dailySchedules = { ...store.state.dailySchedules };
  if (schedule) dailySchedules[date] = schedule; else delete dailySchedules[date];
  store.state = { ...store.state, dailySchedules };
  store.touched.sections.add('dailySchedules');
  const day = store.recordsByDate.get(date);
  const rescheduled = day ? reschedule(store, before, [...day.values()]) : 0;
  changed(store, 'dailySchedules');
  return rescheduled;
}

// The keys of a month's records ("YYYY-MM").
export function monthRecordKeys(store, month) {
  return store.state.records.filter((r) => monthOf(r.date) === month).map((r) => recordKey(r.employeeId, r.date));
}
