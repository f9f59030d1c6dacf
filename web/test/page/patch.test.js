import test from 'node:test';
import assert from 'node:assert/strict';
import { buildParts, changesFor, splitUtf8, utf8Length, irregularKeys, PART_BYTE_LIMIT, PART_ENTRY_LIMIT } from '../../src/state/patch.js';
import { createSaver, startPatch, onPatchReady, onPartStatus, onSaveStatus } from '../../src/state/saver.js';
import { createStore, finder, putArchive, putRecords, putSettings, removeEmployee, replaceState, takeTouched } from '../../src/state/store.js';
import { FakeNative, converse } from '../../testing/fake-native.js';

function base() {
  return {
    settings: { educationOffice: '', school: 'مدرسة', attendanceOfficer: '', principal: '', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
    dailySchedules: {},
    employees: [{ id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم' }, { id: 'e2', name: 'سالم', national: '1234567891', job: 'معلم' }],
    records: [{ employeeId: 'e1', date: '2025-03-01', status: 'present' }, { employeeId: 'e2', date: '2025-03-01', status: 'absent' }],
    sourceArchives: [],
  };
}

// A page that loaded `stored` from a native side at revision 5; `edit` changes it through the store.
function session(stored, edit) {
  const native = new FakeNative(stored, 5);
  const store = createStore();
  replaceState(store, structuredClone(stored));
  takeTouched(store);
  edit(store);
  return { native, store };
}

// Saves the store's touched keys through the patch road; returns the outcome and the parts sent.
function save({ native, store }) {
  const saver = createSaver(native.revision);
  const sent = [];
  let outcome = null;
  const first = startPatch(saver, store.state, takeTouched(store), { find: finder(store) });
  converse(native, first, (name, reply) => {
    if (name === 'receiveNativePatchReady') return onPatchReady(saver, reply);
    if (name === 'receiveNativePatchPartStatus') {
      sent.push(saver.road.parts[reply.sequence]);
      return onPartStatus(saver, reply);
    }
    outcome = onSaveStatus(saver, reply);
    return null;
  });
  return { outcome, sent, saver };
}

test('one edited record travels as one small part and lands in the store', () => {
  const s = session(base(), (store) => putRecords(store, [{ employeeId: 'e1', date: '2025-03-01', status: 'late', arrival: '07:20', lateMinutes: 20 }]));
  const { outcome, sent, saver } = save(s);
  assert.deepEqual(outcome, { ok: true, kind: 'patch', error: '', action: '' });
  assert.equal(saver.revision, 6);
  assert.equal(sent.length, 1);
  assert.deepEqual(sent[0].items.map((i) => [i.key, i.position]), [['e1\u001f2025-03-01', 0]]);
  assert.ok(utf8Length(JSON.stringify(sent[0])) < 400);
  assert.deepEqual(s.native.state(), s.store.state);
});

test('removed employees take their records; removed and re-added keys end as the page holds them', () => {
  const s = session(base(), (store) => {
    removeEmployee(store, 'e2');
    putRecords(store, [], ['e1\u001f2025-03-01']);
    putRecords(store, [{ employeeId: 'e1', date: '2025-03-01', status: 'absent' }]);
    putRecords(store, [{ employeeId: 'e1', date: '2025-03-02', status: 'present' }]);
    putRecords(store, [], ['e1\u001f2025-03-02']);
    putSettings(store, { school: 'أخرى' });
    putArchive(store, { id: 'import-1', kind: 'csv-import', rows: 3 });
  });
  const { outcome, sent } = save(s);
  assert.equal(outcome.ok, true);
  assert.deepEqual(sent[0].removedItems.map((r) => r.key).sort(), ['e1\u001f2025-03-02', 'e2', 'e2\u001f2025-03-01']);
  assert.deepEqual(s.native.state(), s.store.state);
});

test('a large change is cut into parts within the byte and entry limits, and arrives whole', () => {
  const many = Array.from({ length: 2600 }, (_, i) => ({ employeeId: 'e1', date: 'D' + i, status: 'present', note: 'ن'.repeat(i % 3 === 0 ? 600 : 5) }));
  const huge = { employeeId: 'e2', date: '2025-04-01', status: 'present', note: 'ملاحظة\n"'.repeat(120000) }; // over one part alone
  const s = session(base(), (store) => putRecords(store, [...many, huge], ['e1\u001f2025-03-01']));
  const { outcome, sent } = save(s);
  assert.equal(outcome.ok, true);
  assert.ok(sent.length > 5);
  for (const part of sent) {
    const entries = ['sections', 'items', 'fragments', 'removedSections', 'removedItems'].reduce((n, l) => n + part[l].length, 0);
    assert.ok(entries <= PART_ENTRY_LIMIT, `entries ${entries}`);
    assert.ok(utf8Length(JSON.stringify(part)) < PART_BYTE_LIMIT);
    for (const f of part.fragments) assert.ok(utf8Length(f.text) <= 150000 && f.id.startsWith('op-'));
  }
  assert.ok(sent.some((p) => p.fragments.length > 0), 'the oversized record travels in fragments');
  assert.deepEqual(s.native.state(), s.store.state);
});

test('an entry list at the limits: 500 entries fit one part, 501 take two', () => {
  for (const [n, parts] of [[500, 1], [501, 2]]) {
    const touched = { sections: new Set(), items: { employees: new Set(), records: new Set(), sourceArchives: new Set() } };
    for (let i = 0; i < n; i++) touched.items.records.add('x\u001f' + i);
    assert.equal(buildParts(changesFor({ records: [] }, touched)).length, parts);
  }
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
