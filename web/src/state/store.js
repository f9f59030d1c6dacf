// The one place where the page's state changes. Every change replaces the objects it touches (never edits
// them in place), so that a patch being sent keeps the values it was built from. Listeners are told after
// each change; the screens redraw from the state.

import { emptyState, itemKey, monthOf, normalizeState, recordKey } from './model.js';

export function createStore() {
  const store = {
    state: emptyState(),
    employeesById: new Map(),
    recordsByDate: new Map(), // date → Map(employeeId → record)
    version: 0, // raised by every change
    listeners: new Set(),
  };
  return store;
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

// Replaces the whole state (after a load) and rebuilds the indexes.
export function replaceState(store, state) {
  store.state = normalizeState(state);
  store.employeesById = new Map();
  for (const e of store.state.employees) store.employeesById.set(e.id, e);
  store.recordsByDate = new Map();
  for (const r of store.state.records) indexRecord(store, r);
  changed(store, 'all');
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
  changed(store, 'employees');
}

// Removes an employee and every record of theirs; returns the number of records removed.
export function removeEmployee(store, id) {
  const records = store.state.records.filter((r) => r.employeeId !== id);
  const removed = store.state.records.length - records.length;
  store.state = { ...store.state, employees: store.state.employees.filter((e) => e.id !== id), records };
  store.employeesById.delete(id);
  for (const day of store.recordsByDate.values()) day.delete(id);
  changed(store, 'employees');
  return removed;
}

// Sets the records given (at most one per employee and date: a record replaces the one with its key) and
// removes those whose keys are in `removeKeys`.
export function putRecords(store, records, removeKeys = []) {
  const replace = new Map(records.map((r) => [recordKey(r.employeeId, r.date), r]));
  const remove = new Set(removeKeys);
  const next = [];
  for (const r of store.state.records) {
    const key = recordKey(r.employeeId, r.date);
    if (remove.has(key)) continue;
    if (replace.has(key)) { next.push(replace.get(key)); replace.delete(key); } else next.push(r);
  }
  for (const r of replace.values()) next.push(r);
  store.state = { ...store.state, records: next };
  for (const key of remove) {
    const [employeeId, date] = key.split('\u001f');
    const day = store.recordsByDate.get(date);
    if (day) day.delete(employeeId);
  }
  for (const r of records) indexRecord(store, r);
  changed(store, 'records');
}

export function putArchive(store, entry) {
  const list = store.state.sourceArchives.filter((a) => itemKey('sourceArchives', a) !== entry.id);
  store.state = { ...store.state, sourceArchives: [...list, entry] };
  changed(store, 'sourceArchives');
}

export function putSettings(store, settings) {
  store.state = { ...store.state, settings: { ...store.state.settings, ...settings } };
  changed(store, 'settings');
}

// Sets a day's own schedule, or removes it (null) so the day follows the default.
export function putDaySchedule(store, date, schedule) {
  const dailySchedules = { ...store.state.dailySchedules };
  if (schedule) dailySchedules[date] = schedule; else delete dailySchedules[date];
  store.state = { ...store.state, dailySchedules };
  changed(store, 'dailySchedules');
}

// The keys of a month's records ("YYYY-MM").
export function monthRecordKeys(store, month) {
  return store.state.records.filter((r) => monthOf(r.date) === month).map((r) => recordKey(r.employeeId, r.date));
}
