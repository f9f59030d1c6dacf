import test from 'node:test';
import assert from 'node:assert/strict';
import { buildParts, diffState, makeBaseline, splitUtf8, utf8Length, irregularKeys, PART_BYTE_LIMIT, PART_ENTRY_LIMIT } from '../src/state/patch.js';
import { createSaver, startPatch, onPatchReady, onPartStatus, onSaveStatus } from '../src/state/saver.js';
import { FakeNative, converse } from '../testing/fake-native.js';

function base() {
  return {
    settings: { school: 'مدرسة', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
    dailySchedules: {},
    employees: [{ id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم' }, { id: 'e2', name: 'سالم', national: '1234567891', job: 'معلم' }],
    records: [{ employeeId: 'e1', date: '2025-03-01', status: 'present' }, { employeeId: 'e2', date: '2025-03-01', status: 'absent' }],
    sourceArchives: [],
  };
}

// Saves `edited` over a native side that holds `stored`, through the saver and the patch road, and returns
// the native side, the saver and the outcome.
function patchThrough(stored, edited, revision = 5) {
  const native = new FakeNative(stored, revision);
  const saver = createSaver(stored, revision);
  const first = startPatch(saver, edited);
  let outcome = null;
  converse(native, first, (name, reply) => {
    if (name === 'receiveNativePatchReady') return onPatchReady(saver, reply);
    if (name === 'receiveNativePatchPartStatus') return onPartStatus(saver, reply);
    if (name === 'receiveNativeSaveStatus') { outcome = onSaveStatus(saver, reply); return null; }
    return null;
  });
  return { native, saver, outcome };
}

test('one edited record travels as one small part and lands in the store', () => {
  const stored = base();
  const edited = { ...stored, records: [{ ...stored.records[0], status: 'late', arrival: '07:20', lateMinutes: 20 }, stored.records[1]] };
  const diff = diffState(makeBaseline(stored), edited);
  const parts = buildParts(diff);
  assert.equal(parts.length, 1);
  assert.deepEqual(parts[0].items.map((i) => i.key), ['e1\u001f2025-03-01']);
  assert.ok(utf8Length(JSON.stringify(parts[0])) < 400);
  const { native, saver, outcome } = patchThrough(stored, edited);
  assert.deepEqual(outcome, { ok: true, kind: 'patch', error: '', action: '' });
  assert.equal(saver.revision, 6);
  assert.deepEqual(native.state(), { ...edited });
});

test('removed items and sections are removed; a removed employee takes nothing else with them', () => {
  const stored = { ...base(), extra: { a: 1 } };
  const { extra, ...rest } = stored;
  const edited = { ...rest, employees: [stored.employees[0]], records: [stored.records[0]] };
  const diff = diffState(makeBaseline(stored), edited);
  assert.deepEqual(diff.removedSections, ['extra']);
  assert.deepEqual(diff.removedItems, [{ kind: 'employees', key: 'e2' }, { kind: 'records', key: 'e2\u001f2025-03-01' }]);
  assert.deepEqual(diff.items, []);
  const { native } = patchThrough(stored, edited);
  assert.deepEqual(native.state(), edited);
});

test('a large change is cut into parts within the byte and entry limits, and arrives whole', () => {
  const stored = base();
  const many = Array.from({ length: 2600 }, (_, i) => ({ employeeId: 'e1', date: 'D' + i, status: 'present', note: 'ن'.repeat(i % 3 === 0 ? 600 : 5) }));
  const huge = { employeeId: 'e2', date: '2025-04-01', status: 'present', note: 'ملاحظة\n"'.repeat(120000) }; // over one part alone
  const edited = { ...stored, records: [...stored.records.slice(1), ...many, huge] };
  const parts = buildParts(diffState(makeBaseline(stored), edited));
  assert.ok(parts.length > 5);
  for (const part of parts) {
    const entries = ['sections', 'items', 'fragments', 'removedSections', 'removedItems'].reduce((n, l) => n + part[l].length, 0);
    assert.ok(entries <= PART_ENTRY_LIMIT, `entries ${entries}`);
    assert.ok(utf8Length(JSON.stringify(part)) < PART_BYTE_LIMIT);
    for (const f of part.fragments) assert.ok(utf8Length(f.text) <= 150000 && f.id.startsWith('op-'));
  }
  assert.ok(parts.some((p) => p.fragments.length > 0), 'the oversized record travels in fragments');
  const { native, outcome } = patchThrough(stored, edited);
  assert.equal(outcome.ok, true);
  assert.deepEqual(native.state(), edited);
});

test('texts are cut by UTF-8 bytes without splitting a character', () => {
  for (const text of ['abc'.repeat(50), 'عربي'.repeat(40), '😀x'.repeat(30), 'a😀'.repeat(30)]) {
    for (const max of [4, 5, 7]) {
      const pieces = splitUtf8(text, max);
      assert.equal(pieces.join(''), text);
      for (const p of pieces) {
        assert.ok(utf8Length(p) <= max);
        assert.equal(Buffer.from(p, 'utf8').toString('utf8'), p, 'no lone surrogate');
      }
    }
  }
});

test('empty or repeated own keys make a state irregular', () => {
  const s = base();
  assert.deepEqual(irregularKeys(s), []);
  s.employees.push({ name: 'بدون معرّف' }, { id: 'e1', name: 'مكرر' });
  s.records.push({ employeeId: 'e1', status: 'present' });
  assert.deepEqual(irregularKeys(s).map((k) => k.kind), ['employees', 'employees', 'records']);
});
