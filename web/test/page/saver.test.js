import test from 'node:test';
import assert from 'node:assert/strict';
import { createSaver, startPatch, startWhole, onPatchReady, onPartStatus, onSaveStatus, isBusy } from '../../src/state/saver.js';
import { FakeNative } from '../../testing/fake-native.js';

const touch = (sections = [], employees = []) => ({ sections: new Set(sections), items: { employees: new Set(employees), records: new Set(), sourceArchives: new Set() } });

const stored = () => ({ settings: { school: 'أ' }, employees: [{ id: 'e1', name: 'س' }], records: [], sourceArchives: [] });

function drive(native, saver, message) {
  let outcome = null;
  while (message) {
    const reply = native.handle(message.name, message.body);
    if (!reply) break;
    const [name, payload] = reply;
    if (name === 'receiveNativePatchReady') message = onPatchReady(saver, payload);
    else if (name === 'receiveNativePatchPartStatus') message = onPartStatus(saver, payload);
    else { outcome = onSaveStatus(saver, payload); message = null; }
  }
  return outcome;
}

test('the revision follows committed patches and whole saves', () => {
  const native = new FakeNative(stored(), 7);
  const saver = createSaver(7);
  let state = { ...stored(), settings: { school: 'ب' } };
  assert.equal(drive(native, saver, startPatch(saver, state, touch(['settings']))).ok, true);
  assert.equal(saver.revision, 8);
  // A whole save's reply has no revision: the page counts it, and the next patch is accepted.
  state = { ...state, employees: [...state.employees, { id: 'e2', name: 'ع' }] };
  assert.equal(drive(native, saver, startWhole(saver, state)).ok, true);
  assert.equal(saver.revision, 9);
  assert.equal(native.revision, 9);
  state = { ...state, settings: { school: 'ج' } };
  assert.equal(drive(native, saver, startPatch(saver, state, touch(['settings']))).ok, true);
  assert.equal(saver.revision, 10);
  assert.deepEqual(native.state().settings, { school: 'ج' });
  assert.equal(startPatch(saver, state, touch()), null, 'nothing changed, nothing sent');
});

test('a changed database or a busy answer asks for a reload; the edit stays unsent', () => {
  const native = new FakeNative(stored(), 3);
  native.revision = 4; // another writer committed since the page loaded
  const saver = createSaver(3);
  const state = { ...stored(), settings: { school: 'ب' } };
  const outcome = drive(native, saver, startPatch(saver, state, touch(['settings'])));
  assert.equal(outcome.ok, false);
  assert.equal(outcome.action, 'reload');
  assert.equal(isBusy(saver), false);
  assert.equal(saver.revision, 3);
  assert.notEqual(startPatch(saver, state, touch(['settings'])), null, 'a new road can start');

  const busy = onSaveStatus(saver, { mode: 'school', requestId: saver.road.requestId, ok: false, error: 'هناك عملية تخزين أو قراءة جارية' });
  assert.equal(busy.action, 'reload');
  for (const [error, action] of [
    ['تعذّر التحقق من سلامة النسخة: تم منع اختلاط بيانات التدريب ببيانات المدرسة', 'training'],
    ['محاولة كتابة هويات تجريبية في قاعدة المدرسة', 'training'],
    ['مساحة القرص الحرة غير كافية للحفظ والنسخ الاحتياطي؛ يُرجى توفير مساحة إضافية.', 'retry'],
  ]) {
    startPatch(saver, state, touch(['settings']));
    assert.equal(onSaveStatus(saver, { requestId: saver.road.requestId, ok: false, error }).action, action);
  }
});

test('replies of another request and a repeated part status do not move a road', () => {
  const native = new FakeNative(stored(), 1);
  const saver = createSaver(1);
  const edited = { ...stored(), settings: { school: 'ب' } };
  const begin = startPatch(saver, edited, touch(['settings']));
  assert.equal(startPatch(saver, edited, touch(['settings'])), null, 'one road at a time');
  const ready = native.handle(begin.name, begin.body)[1];
  assert.equal(onSaveStatus(saver, { requestId: 'other', ok: true, revision: 99 }), null);
  const part = onPatchReady(saver, ready);
  const status = native.handle(part.name, part.body)[1];
  const commit = onPartStatus(saver, status);
  assert.equal(onPartStatus(saver, status), null, 'the same status twice');
  onSaveStatus(saver, native.handle(commit.name, commit.body)[1]);
  assert.equal(saver.revision, 2);
  assert.deepEqual(native.state().settings, { school: 'ب' });
});
