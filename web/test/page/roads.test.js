// The page's roads against the stand-in native side, through the real bridge: replies arrive
// asynchronously, as the web view delivers them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { FakeNative } from '../../testing/fake-native.js';
import { putEmployee, putRecords } from '../../src/state/store.js';

const MESSAGES = ['saveState', 'beginStatePatch', 'statePatchPart', 'commitStatePatch', 'loadStatePage', 'loadStateFragment', 'finishPagedLoad', 'prepareMonthPurge', 'approvalAsset', 'backupNow'];

function stored() {
  return {
    settings: { educationOffice: 'إدارة', school: 'مدرسة', attendanceOfficer: 'أ', principal: 'ب', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
    dailySchedules: {},
    employees: [{ id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم' }],
    records: [
      { employeeId: 'e1', date: '2025-03-01', status: 'present' },
      { employeeId: 'e1', date: '2025-04-01', status: 'present' },
    ],
    sourceArchives: [],
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 30));

// A window with the native side's message handlers; `intercept` may answer a message itself.
async function startPage(native, { intercept = () => null, confirm = () => true } = {}) {
  const posted = [];
  const events = [];
  globalThis.window = globalThis;
  const handlers = {};
  for (const name of MESSAGES) {
    handlers[name] = {
      postMessage(body) {
        posted.push([name, structuredClone(body)]);
        const reply = intercept(name, body) || native.handle(name, body);
        if (reply) setTimeout(() => window[reply[0]](structuredClone(reply[1])), 1);
      },
    };
  }
  globalThis.webkit = { messageHandlers: handlers };
  const { createApp } = await import('../../src/page.js?' + Math.random());
  const app = createApp({ confirm, alert: (t) => events.push(['alert', t]), reload: () => events.push(['reload']), saveDelay: 0, headerWait: 50 });
  app.start();
  const [name, header] = native.startLoad();
  window[name](header);
  for (let i = 0; i < 20 && app.ui.phase === 'loading'; i++) await settle();
  return { app, posted, events };
}

test('edits reach the store, also those made while a patch is on its way; the revision follows', async () => {
  const native = new FakeNative(stored(), 4);
  const { app, posted } = await startPage(native);
  assert.equal(app.ui.phase, 'ready');
  assert.equal(posted.filter(([n]) => n === 'beginStatePatch').length, 0, 'a complete, normal state needs no save after loading');
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-02', status: 'late', arrival: '07:10', lateMinutes: 10 }]);
  await new Promise((r) => setTimeout(r, 2)); // the patch has begun
  putEmployee(app.store, { id: 'e2', name: 'سالم', national: '1234567891', job: 'وكيل' });
  for (let i = 0; i < 10; i++) await settle();
  assert.deepEqual(native.state().employees.map((e) => e.id), ['e1', 'e2']);
  assert.equal(native.state().records.length, 3);
  assert.equal(app.saver.revision, native.revision);
  assert.ok(native.revision >= 6);
  assert.equal(posted.filter(([n]) => n === 'beginStatePatch').every(([, b], i, all) => i === 0 || b.revision > all[i - 1][1].revision), true);
});

test('nothing is saved when the load did not complete', async () => {
  const native = new FakeNative(stored(), 4);
  const { app, posted } = await startPage(native, {
    intercept: (name) => (name === 'loadStatePage' ? ['receiveNativeModeError', { mode: 'school', error: 'تعذّر التحقق من سلامة النسخة: تغيرت القاعدة أثناء القراءة' }] : null),
  });
  assert.equal(app.ui.phase, 'failed');
  assert.match(app.ui.loadError, /تغيرت القاعدة/);
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-09', status: 'absent' }]);
  app.saveNow();
  await settle();
  assert.deepEqual(posted.map(([n]) => n).filter((n) => n === 'saveState' || n === 'beginStatePatch'), []);
});

test('a busy answer is told to the person and the state is read again', async () => {
  const native = new FakeNative(stored(), 4);
  let busy = true;
  const { app, events } = await startPage(native, {
    intercept: (name, body) => (name === 'beginStatePatch' && busy
      ? ['receiveNativeSaveStatus', { mode: 'school', requestId: body.requestId, ok: false, error: 'هناك عملية تخزين أو قراءة جارية' }] : null),
  });
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-02', status: 'absent' }]);
  for (let i = 0; i < 5; i++) await settle();
  assert.equal(events[0][0], 'alert');
  assert.match(events[0][1], /هناك عملية تخزين أو قراءة جارية/);
  assert.deepEqual(events[1], ['reload']);
  busy = false;
});

test('a refused save keeps the edit, and it is sent with the next one', async () => {
  const native = new FakeNative(stored(), 4);
  let refuse = true;
  const { app } = await startPage(native, {
    intercept: (name, body) => (name === 'beginStatePatch' && refuse
      ? ['receiveNativeSaveStatus', { mode: 'school', requestId: body.requestId, ok: false, error: 'مساحة القرص الحرة غير كافية للحفظ والنسخ الاحتياطي؛ يُرجى توفير مساحة إضافية.' }] : null),
  });
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-02', status: 'absent' }]);
  for (let i = 0; i < 5; i++) await settle();
  assert.match(app.ui.saveError, /مساحة القرص/);
  refuse = false;
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-03', status: 'absent' }]);
  for (let i = 0; i < 5; i++) await settle();
  assert.deepEqual(native.state().records.map((r) => r.date), ['2025-03-01', '2025-04-01', '2025-03-02', '2025-03-03']);
  assert.equal(app.ui.saveError, '');
});

test('a month purge asks for the snapshot first, then removes exactly that month in a bulk patch', async () => {
  const native = new FakeNative(stored(), 4);
  const { app, posted } = await startPage(native, {
    intercept: (name, body) => (name === 'prepareMonthPurge' ? ['receiveNativeMonthPurgeReady', { mode: 'school', token: body.token, ok: true }] : null),
  });
  app.purgeMonth('2025-03');
  for (let i = 0; i < 5; i++) await settle();
  assert.deepEqual(native.state().records.map((r) => r.date), ['2025-04-01']);
  const names = posted.map(([n, b]) => n + (b.beforeBulkChange ? '+bulk' : ''));
  assert.ok(names.indexOf('prepareMonthPurge') < names.indexOf('beginStatePatch+bulk'));
  assert.deepEqual(posted.find(([n]) => n === 'prepareMonthPurge')[1], { mode: 'school', token: 'month-2025-03' });
});

test('a restore is confirmed, saved whole before restore, then read again', async () => {
  const native = new FakeNative(stored(), 4);
  const { app, posted, events } = await startPage(native);
  const backup = { ...stored(), employees: [{ id: 'e7', name: 'خالد', national: '1234567899', job: 'معلم' }], records: [] };
  assert.match(app.restoreFrom('{"settings": 1}'), /الإعدادات/);
  assert.match(app.restoreFrom(JSON.stringify({ ...backup, employees: [{ id: 'x', national: '0000000001' }] })), /هويات تدريبية/);
  assert.equal(app.restoreFrom(JSON.stringify(backup)), '');
  for (let i = 0; i < 5; i++) await settle();
  const save = posted.find(([n]) => n === 'saveState')[1];
  assert.equal(save.beforeRestore, true);
  assert.deepEqual(native.state().employees.map((e) => e.id), ['e7']);
  assert.deepEqual(events.at(-1), ['reload']);
});
