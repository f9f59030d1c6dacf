// Loading the storage self-test's stress state (41 employees, 21,320 records over 520 days) into the page:
// the paged load against the stand-in native side (pages of 100, JSON as the native side serialises it),
// the store's indexes (the intake included), one edited record's patch, a new default schedule that makes
// every day at school late (its records re-derived and patched), and the check of the same state as a
// restore file; then the intake of the same state with a note written with its vowel marks on every fourth
// record (within its bound of 300 characters, but over 300 UTF-16 units), which must cost no more than a few
// percent over the plain state. Prints the median of several runs for each step.
// Run: node bench/load-bench.js [runs]

import { performance } from 'node:perf_hooks';
import { FakeNative } from '../testing/fake-native.js';
import { createLoader, onComplete, onFragment, onHeader, onPage } from '../src/state/load.js';
import { createStore, finder, replaceState, putRecords, putSettings, recordOf, takeTouched } from '../src/state/store.js';
import { createSaver, startPatch } from '../src/state/saver.js';
import { editRecord, scheduleFor } from '../src/state/attendance.js';
import { readRestoreFile } from '../src/state/restore.js';

// A note of 258 characters written with their vowel marks (456 UTF-16 units).
const VOWELLED_NOTE = 'وَصَلَ المُعَلِّمُ مُتَأَخِّرًا بِسَبَبِ الزِّحَامِ ثُمَّ أَكْمَلَ حِصَصَهُ '.repeat(6);

function stressState({ notes = false } = {}) {
  const employees = Array.from({ length: 41 }, (_, i) => ({ id: 'synthetic-' + (i + 1), name: 'اختبار آلي' }));
  const records = [];
  const first = 1600000000 * 1000;
  for (let day = 0; day < 520; day++) {
    const date = new Date(first + day * 86400000).toISOString().slice(0, 10);
    for (let n = 1; n <= 41; n++) {
      const record = { employeeId: 'synthetic-' + n, date, status: n % 11 === 0 ? 'absent' : 'present', arrival: '07:00', departure: '13:30' };
      if (notes && records.length % 4 === 0) record.note = VOWELLED_NOTE;
      records.push(record);
    }
  }
  return { settings: { school: 'synthetic' }, employees, records, sourceArchives: [], dailySchedules: {} };
}

// Runs one load against the stand-in and records every reply as the JSON text the web view would parse.
function recordLoad(native) {
  const header = JSON.stringify(native.startLoad()[1]);
  const replies = [];
  const loader = createLoader();
  let message = onHeader(loader, JSON.parse(header));
  while (message) {
    const reply = native.handle(message.name, message.body);
    if (!reply) break;
    replies.push(JSON.stringify(reply[1]));
    message = feed(loader, JSON.parse(replies[replies.length - 1]));
  }
  return { header, replies };
}

function feed(loader, payload) {
  if ('rows' in payload) return onPage(loader, payload);
  if ('base64' in payload) return onFragment(loader, payload);
  return onComplete(loader, payload);
}

const runs = Number(process.argv[2]) || 7;
const native = new FakeNative(stressState(), 1);
const times = { 'paged load (page side only)': [], 'paged load with native stand-in': [], 'store indexes': [], 'one-record edit to patch parts': [],
  'default schedule change to patch parts': [], 'restore file check': [], 'store indexes, plain notes': [],
  'store indexes, vowelled notes': [] };
const plain = stressState();
const vowelled = stressState({ notes: true });
for (const r of plain.records.filter((_, i) => i % 4 === 0)) r.note = VOWELLED_NOTE.replace(/[\u064b-\u0652]/g, '');
const backupText = JSON.stringify(stressState(), null, 1);
let pages = 0;
let partBytes = 0;
let rescheduled = 0;
for (let i = 0; i < runs; i++) {
  // The stand-in's own work (slicing, serialising) is timed apart so that the page's share is visible.
  let t0 = performance.now();
  const { header, replies } = recordLoad(native);
  times['paged load with native stand-in'].push(performance.now() - t0);

  t0 = performance.now();
  const loader = createLoader();
  onHeader(loader, JSON.parse(header));
  for (const text of replies) feed(loader, JSON.parse(text));
  times['paged load (page side only)'].push(performance.now() - t0);
  pages = replies.length;
  const state = loader.result.state;

  t0 = performance.now();
  const store = createStore();
  replaceState(store, state);
  times['store indexes'].push(performance.now() - t0);

  const saver = createSaver(1);
  takeTouched(store);

  t0 = performance.now();
  const date = state.records[12345].date;
  const record = recordOf(store, 'synthetic-7', date);
  putRecords(store, [editRecord(record, 'arrival', '07:20', scheduleFor(store.state, date))]);
  const message = startPatch(saver, store.state, takeTouched(store), { find: finder(store) });
  times['one-record edit to patch parts'].push(performance.now() - t0);
  partBytes = JSON.stringify(saver.road.parts).length;
  if (!message || saver.road.parts.length !== 1) throw new Error('one edit should be one part');

  t0 = performance.now();
  rescheduled = putSettings(store, { schedule: { assembly: '06:55', start: '07:00', end: '13:30' } });
  startPatch(createSaver(1), store.state, takeTouched(store), { find: finder(store) });
  times['default schedule change to patch parts'].push(performance.now() - t0);

  t0 = performance.now();
  const restored = readRestoreFile(backupText);
  times['restore file check'].push(performance.now() - t0);
  if (!restored.state) throw new Error('the stress state should restore: ' + restored.error);

  // The intake alone, on states already read: unvowelled notes, then the same notes vowelled.
  for (const [name, state] of [['store indexes, plain notes', plain], ['store indexes, vowelled notes', vowelled]]) {
    t0 = performance.now();
    const noted = replaceState(createStore(), state);
    times[name].push(performance.now() - t0);
    if (noted.notes.some((n) => n.startsWith('قُصّ'))) throw new Error('no note is over its bound');
  }
}

const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
console.log(`stress state: 41 employees, 21,320 records; ${pages} load replies; ${runs} runs (median)`);
for (const [name, list] of Object.entries(times)) console.log(`${name.padEnd(34)} ${median(list).toFixed(1).padStart(8)} ms`);
console.log(`one-record patch: 1 part, ${partBytes} bytes of JSON`);
console.log(`default schedule change: ${rescheduled} records re-derived`);
const cost = median(times['store indexes, vowelled notes']) / median(times['store indexes, plain notes']) - 1;
console.log(`${vowelled.records.length / 4} vowelled notes of ${VOWELLED_NOTE.length} UTF-16 units: ${(cost * 100).toFixed(1)} % over the same notes unvowelled`);
