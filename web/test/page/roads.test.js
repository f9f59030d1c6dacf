// The page's roads against the stand-in native side, through the real bridge: replies arrive
// asynchronously, as the web view delivers them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { FakeNative } from '../../testing/fake-native.js';
import { putEmployee, putRecords, recordOf } from '../../src/state/store.js';
import { until, untilQuiet } from '../../testing/until.js';
import { restoreQuestion } from '../../src/roads/restore.js';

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

// A window with the native side's message handlers; `intercept` may answer a message itself, or give
// 'hold' to keep it from the native side until `release()` hands the held messages on.
async function startPage(native, { intercept = () => null, confirm = () => true, beforeLoad = () => {} } = {}) {
  const posted = [];
  const events = [];
  const held = [];
  let travelling = 0; // replies on their way to the page
  globalThis.window = globalThis;
  const deliver = (reply) => {
    if (!reply) return;
    travelling += 1;
    setTimeout(() => { travelling -= 1; window[reply[0]](structuredClone(reply[1])); }, 1);
  };
  const handlers = {};
  for (const name of MESSAGES) {
    handlers[name] = {
      postMessage(body) {
        posted.push([name, structuredClone(body)]);
        const own = intercept(name, body);
        if (own === 'hold') held.push([name, body]);
        else deliver(own || native.handle(name, body));
      },
    };
  }
  globalThis.webkit = { messageHandlers: handlers };
  const { createApp } = await import('../../src/page.js?' + Math.random());
  const app = createApp({
    confirm: (t) => { events.push(['confirm', t]); return confirm(t); },
    alert: (t) => events.push(['alert', t]), reload: () => events.push(['reload']), saveDelay: 0, headerWait: 50,
  });
  app.start();
  beforeLoad(app);
  const [name, header] = native.startLoad();
  window[name](header);
  await until(() => app.ui.phase !== 'loading', 'the end of the load');
  const release = () => { for (const [n, body] of held.splice(0)) deliver(native.handle(n, body)); };
  // At rest: no reply on its way and no save road open.
  const atRest = () => untilQuiet(() => travelling === 0 && !app.saver?.road && !app.ui.saving, 'the page at rest');
  return { app, posted, events, release, held, atRest };
}

const saves = (posted) => posted.filter(([n]) => n === 'saveState' || n === 'beginStatePatch').map(([n]) => n);

test('edits reach the store, also those made while a patch is on its way; the revision follows', async () => {
  const native = new FakeNative(stored(), 4);
  const { app, posted, atRest } = await startPage(native);
  assert.equal(app.ui.phase, 'ready');
  await atRest();
  assert.equal(posted.filter(([n]) => n === 'beginStatePatch').length, 0, 'a complete, normal state needs no save after loading');
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-02', status: 'late', arrival: '07:10', lateMinutes: 10 }]);
  await until(() => posted.some(([n]) => n === 'beginStatePatch'), 'the patch to begin');
  putEmployee(app.store, { id: 'e2', name: 'سالم', national: '1234567891', job: 'وكيل' });
  await atRest();
  assert.deepEqual(native.state().employees.map((e) => e.id), ['e1', 'e2']);
  assert.equal(native.state().records.length, 3);
  assert.equal(app.saver.revision, native.revision);
  assert.ok(native.revision >= 6);
  assert.equal(posted.filter(([n]) => n === 'beginStatePatch').every(([, b], i, all) => i === 0 || b.revision > all[i - 1][1].revision), true);
});

// The load's notice is the only place that says what it deleted or rewrote, and the mends are saved at once:
// it stays listed and shown until the person closes it, whatever notices come after it (errors, which also
// stay until closed, as well as notices that pass), and a screen that cannot draw holds back neither it nor
// the save of the mends.
test('the load\'s notice stays listed and shown until it is closed, whatever notices follow it, and a screen that throws holds back neither it nor the save of the mends', async () => {
  const { shownNotices, NOTICES_KEPT, NOTICES_SHOWN } = await import('../../src/ui/notices.js');
  const state = stored();
  state.records.push({ employeeId: 'e1', date: '2025-03-01', status: 'absent' });
  const native = new FakeNative(state, 4);
  const { app, atRest } = await startPage(native, {
    beforeLoad: (page) => page.onChange((what) => { if (what === 'phase') throw new Error('a screen that cannot draw'); }),
  });
  await atRest();
  assert.equal(app.ui.phase, 'ready');
  assert.deepEqual(native.state().records.map((r) => [r.date, r.status]).sort(), [['2025-03-01', 'absent'], ['2025-04-01', 'present']], 'the mends are saved');
  const load = app.ui.notices.find((n) => n.message.startsWith('حُذف سجل حضور واحد لموظف ويوم'));
  assert.ok(load, app.ui.notices.map((n) => n.message).join('\n'));
  // The levels of the later notices, taken in turn, and what the corner shows after them: the load's notice,
  // then the newest errors, then the newest of the others.
  const cases = [
    { later: ['error'], shown: ['error 5', 'error 6'] },
    { later: ['success'], shown: ['success 5', 'success 6'] },
    { later: ['error', 'success', 'warn'], shown: ['error 3', 'error 6'] },
  ];
  for (const { later, shown } of cases) {
    app.ui.notices = [load];
    for (let i = 0; i < NOTICES_KEPT + 2; i += 1) app.notify(later[i % later.length] + ' ' + i, later[i % later.length]);
    assert.equal(app.ui.notices.length, NOTICES_KEPT, later.join());
    assert.ok(app.ui.notices.includes(load), later.join() + ': the list keeps it');
    assert.deepEqual(shownNotices(app.ui.notices).map((n) => n.message), [load.message, ...shown], later.join());
    assert.equal(shown.length + 1, NOTICES_SHOWN);
  }
});

// What the end of a load runs once the page is ready (page.js: the save of what the load put in place) runs
// also when a screen throws on drawing the loaded page, and the throw still reaches the bridge, which tells it.
test('the end of a load runs what follows it also when a screen throws on drawing it, and the throw is still told', async () => {
  const bridge = await import('../../src/bridge.js');
  const { createLoading } = await import('../../src/roads/loading.js');
  const { createLoader } = await import('../../src/state/load.js');
  const { createStore } = await import('../../src/state/store.js');
  const state = stored();
  state.records.push({ employeeId: 'e1', date: '2025-03-01', status: 'absent' });
  const native = new FakeNative(state, 4);
  globalThis.window = globalThis;
  // The native side answering at once, inside the message.
  globalThis.webkit = { messageHandlers: new Proxy({}, {
    get: (_, name) => ({ postMessage: (body) => { const reply = native.handle(name, structuredClone(body)); if (reply) window[reply[0]](reply[1]); } }),
  }) };
  const app = { loader: createLoader(), store: createStore(), saver: null, ui: { phase: 'loading', notices: [] } };
  const notices = [];
  const told = [];
  let loaded = 0;
  const loading = createLoading({
    app, emit: (what) => { if (what === 'phase') throw new Error('a screen that cannot draw'); }, notify: (message) => notices.push(message),
  }, { loaded: () => { loaded += 1; } });
  bridge.installReceivers(loading.handlers, (error) => told.push(error.message));
  const [name, header] = native.startLoad();
  window[name](header);
  assert.equal(app.ui.phase, 'ready');
  assert.equal(loaded, 1, 'what follows the load runs');
  assert.deepEqual(told, ['a screen that cannot draw']);
  assert.equal(notices.length, 1, 'the load\'s notice is given');
});

test('nothing is saved when the load did not complete', async () => {
  const native = new FakeNative(stored(), 4);
  const { app, posted, atRest } = await startPage(native, {
    intercept: (name) => (name === 'loadStatePage' ? ['receiveNativeModeError', { mode: 'school', error: 'تعذّر التحقق من سلامة النسخة: تغيرت القاعدة أثناء القراءة' }] : null),
  });
  assert.equal(app.ui.phase, 'failed');
  assert.match(app.ui.loadError, /تغيرت القاعدة/);
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-09', status: 'absent' }]);
  app.saveNow();
  await atRest();
  assert.deepEqual(posted.map(([n]) => n).filter((n) => n === 'saveState' || n === 'beginStatePatch'), []);
});

test('a busy answer is told to the person and the state is read again', async () => {
  const native = new FakeNative(stored(), 4);
  let busy = true;
  const { app, events, atRest } = await startPage(native, {
    intercept: (name, body) => (name === 'beginStatePatch' && busy
      ? ['receiveNativeSaveStatus', { mode: 'school', requestId: body.requestId, ok: false, error: 'هناك عملية تخزين أو قراءة جارية' }] : null),
  });
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-02', status: 'absent' }]);
  await until(() => events.length >= 2, 'the alert and the reload');
  await atRest();
  assert.equal(events[0][0], 'alert');
  assert.match(events[0][1], /هناك عملية تخزين أو قراءة جارية/);
  assert.deepEqual(events[1], ['reload']);
  busy = false;
});

test('a refused save keeps the edit, and it is sent with the next one', async () => {
  const native = new FakeNative(stored(), 4);
  let refuse = true;
  const { app, atRest } = await startPage(native, {
    intercept: (name, body) => (name === 'beginStatePatch' && refuse
      ? ['receiveNativeSaveStatus', { mode: 'school', requestId: body.requestId, ok: false, error: 'مساحة القرص الحرة غير كافية للحفظ والنسخ الاحتياطي؛ يُرجى توفير مساحة إضافية.' }] : null),
  });
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-02', status: 'absent' }]);
  await until(() => app.ui.saveError !== '', 'the refusal');
  await atRest();
  assert.match(app.ui.saveError, /مساحة القرص/);
  refuse = false;
  putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-03', status: 'absent' }]);
  await atRest();
  assert.deepEqual(native.state().records.map((r) => r.date), ['2025-03-01', '2025-04-01', '2025-03-02', '2025-03-03']);
  assert.equal(app.ui.saveError, '');
});

// One purge, one copy: the copy "prepareMonthPurge" takes holds the stored state that the bulk change then
// changes, so the change asks for no second one. A save still running when the copy was taken may store after
// it: the change then asks for a copy of its own, as a patch or, while the page saves whole, as a whole save.
// Either way the last copy before the removal holds every record removed.
test('a month purge takes one copy, then removes exactly that month in a bulk change; a second copy only after a save that ran meanwhile', async () => {
  // A record of an employee whose id ends in the key separator: no patch can name its row, so every save of
  // that state goes whole.
  const unnamed = { id: 'قديم\u001f', name: 'عَبْدُ الرَّحْمَٰنِ بْنُ سُلَيْمَانَ بْنِ عَبْدِ الْعَزِيزِ بْنِ خَالِدِ بْنِ سَعِيدٍ الْبُوسَعِيدِيُّ', national: '1234567899', job: 'معلم' };
  const wholeState = { ...stored(), employees: [...stored().employees, unnamed],
    records: [...stored().records, { employeeId: unnamed.id, date: '2025-04-02', status: 'present' }] };
  const roads = [
    ['patches', stored(), 'beginStatePatch', 'commitStatePatch', ['2025-04-01']],
    ['whole saves', wholeState, 'saveState', 'saveState', ['2025-04-01', '2025-04-02']],
  ];
  for (const [road, state, removal, stores, left] of roads) {
    for (const running of [false, true]) {
      const native = new FakeNative(state, 4);
      let hold = running;
      const { app, posted, release, held, atRest } = await startPage(native, { intercept: (name) => (name === stores && hold ? 'hold' : null) });
      await atRest();
      if (running) {
        putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-05', status: 'absent' }]);
        await until(() => held.length === 1, 'the edit\'s save');
      }
      app.purgeMonth('2025-03');
      if (running) {
        await until(() => app.ui.purge?.phase === 'saving', 'the purge waiting for the running save');
        hold = false;
        release();
      }
      await until(() => app.ui.purge === null, 'the end of the purge');
      await atRest();
      const what = road + (running ? ', a save running' : ', no save running');
      assert.equal(saves(posted).at(-1), removal, what + ': the road of the removal');
      assert.deepEqual(native.state().records.map((r) => r.date), left, what);
      assert.deepEqual(posted.find(([n]) => n === 'prepareMonthPurge')[1], { mode: 'school', token: 'month-2025-03' });
      assert.equal(posted.filter(([n, b]) => n === removal && b.beforeBulkChange).length, running ? 1 : 0, what);
      assert.equal(native.copies.length, running ? 2 : 1, what);
      assert.equal(app.ui.backupMade.count, native.copies.length, what + ': the backup panel lists every copy taken');
      assert.deepEqual(native.copies.at(-1).state.records.map((r) => r.date).filter((d) => d.startsWith('2025-03')).sort(),
        running ? ['2025-03-01', '2025-03-05'] : ['2025-03-01'], what + ': the last copy holds every record removed');
      assert.equal(app.ui.notices.at(-1).message, 'حُذفت سجلات شهر مارس 2025 بعد أخذ نسخة احتياطية.', what);
    }
  }
});

test('a restore is confirmed, saved whole before restore, then read again', async () => {
  const native = new FakeNative(stored(), 4);
  const { app, posted, events, atRest } = await startPage(native);
  const backup = { ...stored(), employees: [{ id: 'e7', name: 'خالد', national: '1234567899', job: 'معلم' }], records: [] };
  assert.match(app.restoreFrom('{"settings": 1}'), /الإعدادات/);
  assert.match(app.restoreFrom(JSON.stringify({ ...backup, employees: [{ id: 'x', national: '0000000001' }] })), /هويات تدريبية/);
  assert.equal(app.restoreFrom(JSON.stringify(backup)), '');
  await until(() => events.some(([kind]) => kind === 'reload'), 'the page read again');
  await atRest();
  const save = posted.find(([n]) => n === 'saveState')[1];
  assert.equal(save.beforeRestore, true);
  assert.deepEqual(native.state().employees.map((e) => e.id), ['e7']);
  assert.deepEqual(events.at(-1), ['reload']);
});

// A stray key once replaced 6 employees and 712 records with a backup of 2 and 2 after a question that
// gave the backup's figures as "the current data".
test('the restore question names what is stored now, what the backup holds, and where the copy taken first goes', async () => {
  const employees = Array.from({ length: 6 }, (_, i) => ({ id: 'e' + i, name: 'م' + i, national: String(1234567890 + i), job: 'معلم' }));
  const day = (n) => new Date(Date.UTC(2025, 0, 1 + n)).toISOString().slice(0, 10);
  const records = Array.from({ length: 712 }, (_, i) => ({ employeeId: 'e' + (i % 6), date: day(Math.floor(i / 6)), status: 'present' }));
  const native = new FakeNative({ ...stored(), employees, records }, 4);
  const { app, posted, events, atRest } = await startPage(native, { confirm: () => false });
  window.receiveNativeBackupStatus({ mode: 'school', count: 3, location: '/home/office/.local/share/QuorvelReportsGeneral/Backups' });
  const backup = { ...stored(), employees: employees.slice(0, 2), records: records.slice(0, 2) };
  assert.equal(app.restoreFrom(JSON.stringify(backup)), '');
  const questions = events.filter(([kind]) => kind === 'confirm').map(([, text]) => text);
  assert.deepEqual(questions, ['ستحل النسخة الاحتياطية محل جميع البيانات الحالية: 6 موظفين و712 سجل حضور. ' +
    'وفي النسخة الاحتياطية موظفان وسجلا حضور.\n' +
    'يأخذ التطبيق نسخة من البيانات الحالية قبل الاستعادة، في مجلد النسخ الاحتياطية:\n' +
    '\u2066/home/office/.local/share/QuorvelReportsGeneral/Backups\u2069\n' +
    'هل تريد المتابعة؟']);
  // Declined: nothing is sent and nothing changes.
  await atRest();
  assert.deepEqual(saves(posted), []);
  assert.equal(native.state().employees.length, 6);
  assert.equal(native.state().records.length, 712);
  assert.equal(app.ui.phase, 'ready');
});

test('the restore question without the backup status yet, and with the notes of what was converted', () => {
  const state = (employees, records) => ({ employees: Array(employees).fill({}), records: Array(records).fill({}) });
  assert.equal(restoreQuestion({ current: state(1, 11), backup: state(0, 3), folder: '', notes: ['حُوّلت قيمة نصية واحدة إلى رقم.'] }),
    'ستحل النسخة الاحتياطية محل جميع البيانات الحالية: موظف واحد و11 سجل حضور. وفي النسخة الاحتياطية 0 موظف و3 سجلات حضور.\n' +
    'يأخذ التطبيق نسخة من البيانات الحالية قبل الاستعادة، في مجلد النسخ الاحتياطية للتطبيق.\n' +
    'حُوّلت قيمة نصية واحدة إلى رقم.\n' +
    'هل تريد المتابعة؟');
});

// States the page cannot name by their own keys are saved whole: once after the load when ids had to be
// given (and the person is told), then never again until the person changes something.
test('a loaded state with repeated, missing or clashing keys is saved at most once, then only after an edit', async () => {
  const employee = (id, national) => ({ ...(id === undefined ? {} : { id }), name: 'م' + national, national, job: 'معلم' });
  // what, employees, records, the saves after the load, the save of an edit, the load's notice
  const cases = [
    ['two employees with the id e1', [employee('e1', '1234567890'), employee('e1', '1234567891')], [], ['saveState'], 'beginStatePatch', /معرّف/],
    ['an employee without an id (a migrated file)', [employee('e1', '1234567890'), employee(undefined, '1234567891')], [], ['saveState'], 'beginStatePatch', /معرّف/],
    // The later record is the one the screens show; the earlier goes, and only a whole save can name its row.
    ['two records of one employee and day', [employee('e1', '1234567890')],
      [{ employeeId: 'e1', date: '2025-03-01', status: 'present' }, { employeeId: 'e1', date: '2025-03-01', status: 'absent' }], ['saveState'], 'beginStatePatch',
      /حُذف سجل حضور واحد لموظف ويوم لهما سجل آخر بقي مكانه/],
  ];
  for (const [what, employees, records, afterLoad, afterEdit, notice] of cases) {
    const native = new FakeNative({ ...stored(), employees, records }, 4);
    const { app, posted, atRest } = await startPage(native);
    await atRest();
    assert.deepEqual(saves(posted), afterLoad, what);
    assert.equal(native.revision, 4 + afterLoad.length, what);
    assert.equal(app.ui.saving, false, what);
    const ids = native.state().employees.map((e) => e.id);
    assert.equal(new Set(ids).size, employees.length, what + ': every employee kept, each with an id of its own');
    assert.match(app.ui.notices.at(-1).message, notice, what);
    assert.equal(new Set(native.state().records.map((r) => r.employeeId + r.date)).size, records.length ? 1 : 0, what + ': one record per employee and day');

    putRecords(app.store, [{ employeeId: 'e1', date: '2025-03-02', status: 'late', arrival: '07:10', lateMinutes: 10 }]);
    await atRest();
    assert.deepEqual(saves(posted), [...afterLoad, afterEdit], what);
    assert.equal(native.revision, 5 + afterLoad.length, what);
    assert.ok(native.state().records.some((r) => r.date === '2025-03-02'), what);
  }
});

// An older page or a migrated state left two records of one employee and day in the database. The page
// shows the later one; removing the day removes the key, not only the record shown, here and in the
// database, so that nothing of it comes back when the page is read again.
test('two records of one employee and day in the database: a cleared day or a purged month leaves none of them', async () => {
  const cases = [
    ['the day cleared on the grid', (app) => putRecords(app.store, [], ['e1\u001f2025-03-01'])],
    ['the month purged', (app) => app.purgeMonth('2025-03')],
  ];
  for (const [what, remove] of cases) {
    const native = new FakeNative({ ...stored(), records: [
      { employeeId: 'e1', date: '2025-03-01', status: 'absent' },
      { employeeId: 'e1', date: '2025-03-01', status: 'present', arrival: '06:40' },
      { employeeId: 'e1', date: '2025-04-01', status: 'present' },
    ] }, 4);
    const { app, atRest } = await startPage(native, {
      intercept: (name, body) => (name === 'prepareMonthPurge' ? ['receiveNativeMonthPurgeReady', { mode: 'school', token: body.token, ok: true }] : null),
    });
    await atRest();
    assert.equal(recordOf(app.store, 'e1', '2025-03-01').status, 'present', what);
    remove(app);
    await until(() => app.ui.purge === null, 'the end of the purge');
    await atRest();
    assert.deepEqual(native.state().records.map((r) => r.date), ['2025-04-01'], what);
    const again = await startPage(native);
    await again.atRest();
    assert.equal(recordOf(again.app.store, 'e1', '2025-03-01'), null, what + ': read again');
  }
});

test('a load with no edit writes nothing, whatever the order of the stored keys', async () => {
  const state = stored();
  state.settings = { schedule: { end: '13:30', assembly: '06:45', start: '07:00' }, principal: 'ب', school: 'مدرسة', attendanceOfficer: 'أ', educationOffice: 'إدارة' };
  const native = new FakeNative(state, 9);
  const { app, posted, atRest } = await startPage(native);
  await atRest();
  assert.equal(app.ui.phase, 'ready');
  assert.deepEqual(saves(posted), []);
  assert.equal(native.revision, 9);
});

test('every restore ends in a result the person sees; a refused file changes nothing', async () => {
  const native = new FakeNative(stored(), 4);
  const stringify = JSON.stringify;
  let breakText = false;
  const { app, posted, events, atRest } = await startPage(native, {
    // Past the question, the state's text cannot be made (as with a state too deep for the engine).
    confirm: () => {
      if (breakText) JSON.stringify = () => { throw new RangeError('Maximum call stack size exceeded'); };
      return true;
    },
  });
  const deep = '{"settings":{},"employees":[],"records":[],"deep":' + '['.repeat(100000) + ']'.repeat(100000) + '}';
  assert.match(app.restoreFrom(deep), /متداخلة بأكثر من 512 مستوًى/);
  assert.equal(app.restoreFrom(stringify({ ...stored(), employees: [7] })), 'قائمة الموظفين في الملف غير صالحة.');
  assert.equal(app.ui.phase, 'ready');

  breakText = true;
  try {
    assert.equal(app.restoreFrom(stringify({ ...stored(), employees: [{ id: 'e7', name: 'خالد', national: '1234567899', job: 'معلم' }] })), '');
  } finally {
    JSON.stringify = stringify;
  }
  assert.equal(app.ui.phase, 'ready', 'the page does not stay on the restore');
  assert.equal(app.ui.saving, false);
  assert.match(events.at(-1)[1], /تعذّر تجهيز النسخة الاحتياطية للحفظ/);
  await atRest();
  assert.deepEqual(saves(posted), []);
  assert.deepEqual(native.state(), stored());
  assert.equal(native.revision, 4);
});

test('a backup with two employees of one id is restored in a single save, and read back with nothing to save', async () => {
  const native = new FakeNative(stored(), 4);
  const first = await startPage(native);
  const backup = { settings: { school: 'مدرسة' }, records: [], employees: [
    { id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم' }, { id: 'e1', name: 'سالم', national: '1234567891', job: 'وكيل' }] };
  assert.equal(first.app.restoreFrom(JSON.stringify(backup)), '');
  const question = first.events.find(([kind]) => kind === 'confirm')[1];
  assert.match(question, /موظفان/);
  assert.match(question, /غُيّر المعرّف المكرر أو الرقمي في عنصر واحد/);
  await until(() => first.events.some(([kind]) => kind === 'reload'), 'the page read again');
  await first.atRest();
  assert.deepEqual(saves(first.posted), ['saveState']);
  assert.equal(first.posted[first.posted.findIndex(([n]) => n === 'saveState')][1].beforeRestore, true);
  assert.deepEqual(first.events.slice(-2).map(([kind]) => kind), ['alert', 'reload']);
  assert.deepEqual(native.state().employees.map((e) => e.id), ['e1', 'e1-2']);

  const again = await startPage(native);
  await again.atRest();
  assert.deepEqual(saves(again.posted), []);
  assert.equal(native.revision, 5);
  assert.deepEqual(again.app.store.state.employees.map((e) => e.name), ['أحمد', 'سالم']);
});

test('a restore asked for while a whole save runs is told complete only after its own save', async () => {
  const native = new FakeNative({ ...stored(), employees: [{ id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم' }, { name: 'سالم', national: '1234567891', job: 'معلم' }] }, 4);
  let holding = true;
  const { app, posted, events, release, held, atRest } = await startPage(native, { intercept: (name) => (name === 'saveState' && holding ? 'hold' : null) });
  await until(() => held.length === 1, 'the load\'s whole save');
  assert.deepEqual(saves(posted), ['saveState'], 'the load gave an id, so the state goes whole');
  const backup = { ...stored(), employees: [{ id: 'e7', name: 'خالد', national: '1234567899', job: 'معلم' }], records: [] };
  assert.equal(app.restoreFrom(JSON.stringify(backup)), '');
  holding = false;
  release();
  await until(() => events.some(([kind]) => kind === 'reload'), 'the page read again');
  await atRest();
  assert.deepEqual(saves(posted), ['saveState', 'saveState']);
  assert.equal(posted.filter(([n]) => n === 'saveState')[1][1].beforeRestore, true);
  const told = events.findIndex(([, text]) => /اكتملت استعادة/.test(text || ''));
  assert.ok(told >= 0);
  assert.deepEqual(events.slice(told + 1).map(([kind]) => kind), ['reload']);
  assert.deepEqual(native.state().employees.map((e) => e.id), ['e7'], 'the backup is what is stored when the page is read again');
});

// The native side's "ready" for a month purge may come while an earlier save still runs: the purge is told
// by the answer of the road that carried its removal, not by the earlier one.
test('a month purge is told done or failed by its own save, also when another save ran first', async () => {
  for (const purgeOk of [true, false]) {
    const native = new FakeNative(stored(), 4);
    let hold = true;
    const { app, release, held, atRest } = await startPage(native, {
      intercept: (name, body) => {
        if (name === 'prepareMonthPurge') return ['receiveNativeMonthPurgeReady', { mode: 'school', token: body.token, ok: true }];
        if (name === 'commitStatePatch' && hold) return 'hold';
        if (name === 'beginStatePatch' && body.beforeBulkChange && !purgeOk) {
          return ['receiveNativeSaveStatus', { mode: 'school', requestId: body.requestId, ok: false, error: 'مساحة القرص الحرة غير كافية للحفظ والنسخ الاحتياطي؛ يُرجى توفير مساحة إضافية.' }];
        }
        return null;
      },
    });
    putRecords(app.store, [{ employeeId: 'e1', date: '2025-04-02', status: 'absent' }]);
    await until(() => held.length === 1, 'the edit\'s commit');
    assert.ok(app.saver.road, 'the edit\'s patch waits for its commit');
    app.purgeMonth('2025-03');
    await until(() => app.ui.purge?.phase === 'saving', 'the purge waiting for the running save');
    hold = false;
    release();
    await until(() => app.ui.purge === null, 'the end of the purge');
    await atRest();
    const told = app.ui.notices.filter((n) => /شهر مارس 2025|حذف الشهر/.test(n.message));
    assert.equal(told.length, 1, String(purgeOk));
    assert.equal(app.ui.purge, null);
    if (purgeOk) {
      assert.equal(told[0].level, 'success');
      assert.deepEqual(native.state().records.map((r) => r.date), ['2025-04-01', '2025-04-02']);
    } else {
      assert.equal(told[0].level, 'error');
      assert.match(told[0].message, /لم يكتمل حذف الشهر: مساحة القرص/);
      assert.deepEqual(native.state().records.map((r) => r.date), ['2025-03-01', '2025-04-01', '2025-04-02']);
    }
  }
});
