import test from 'node:test';
import assert from 'node:assert/strict';
import { createLoader, onHeader, onPage, onFragment, onComplete, onModeError, onNotice, onBackupStatusSeen, BLOCKED_NOTICE } from '../../src/state/load.js';
import { FakeNative, converse } from '../../testing/fake-native.js';

function feed(loader, name, payload) {
  switch (name) {
    case 'receiveNativePagedHeader': return onHeader(loader, payload);
    case 'receiveNativePagedPage': return onPage(loader, payload);
    case 'receiveNativePagedFragment': return onFragment(loader, payload);
    case 'receiveNativePagedComplete': return onComplete(loader, payload);
    case 'receiveNativeModeError': return onModeError(loader, payload);
    default: throw new Error('unexpected ' + name);
  }
}

function employees(n) {
  return Array.from({ length: n }, (_, i) => ({ id: 'e' + i, name: 'موظف ' + i, national: String(1000000000 + i), job: 'معلم' }));
}
function records(n) {
  return Array.from({ length: n }, (_, i) => ({ employeeId: 'e' + (i % 7), date: '2025-01-' + String(1 + (i % 28)).padStart(2, '0') + '-' + i, status: 'present' }));
}

// Runs a whole load against the fake native side and returns the loader and the page requests made.
function runLoad(native) {
  const loader = createLoader();
  const requests = [];
  const [name, header] = native.startLoad();
  let message = feed(loader, name, header);
  converse(native, message, (replyName, payload) => {
    const next = feed(loader, replyName, payload);
    if (next) requests.push(next.name === 'loadStatePage' ? `${next.body.kind}@${next.body.offset}` : next.name);
    return next;
  });
  requests.unshift(`${message.body.kind}@${message.body.offset}`);
  return { loader, requests };
}

test('the page asks for the pages the native side accepts, kind by kind', () => {
  const cases = [
    { counts: [250, 0, 0], requests: ['employees@0', 'employees@100', 'employees@200', 'sourceArchives@0', 'finishPagedLoad'] },
    { counts: [0, 0, 0], requests: ['sourceArchives@0', 'finishPagedLoad'] },
    { counts: [0, 5, 3], requests: ['records@0', 'sourceArchives@0', 'finishPagedLoad'] },
    { counts: [100, 200, 0], requests: ['employees@0', 'records@0', 'records@100', 'sourceArchives@0', 'finishPagedLoad'] },
  ];
  for (const { counts: [e, r, a], requests: expected } of cases) {
    const state = { settings: { school: 'س' }, dailySchedules: {}, employees: employees(e), records: records(r),
      sourceArchives: Array.from({ length: a }, (_, i) => ({ id: 'a' + i, kind: 'csv-import' })) };
    const { loader, requests } = runLoad(new FakeNative(state, 4));
    assert.deepEqual(requests, expected, `counts ${[e, r, a]}`);
    assert.equal(loader.phase, 'done');
    assert.equal(loader.result.revision, 4);
    assert.deepEqual(loader.result.state, state);
  }
});

test('a page over 210,000 bytes arrives in fragments that are joined, also across split characters', () => {
  // 100 records with long Arabic notes: each page is far over the limit, and 72,000-byte fragment
  // boundaries fall inside two-byte characters.
  const note = 'ملاحظة طويلة '.repeat(200);
  const recs = Array.from({ length: 230 }, (_, i) => ({ employeeId: 'e1', date: 'd' + i, status: 'present', note }));
  const state = { settings: {}, employees: employees(1), records: recs, sourceArchives: [] };
  const native = new FakeNative(state, 1);
  const { loader, requests } = runLoad(native);
  assert.equal(loader.phase, 'done');
  assert.deepEqual(loader.result.state.records, recs);
  assert.ok(requests.includes('loadStateFragment'));
});

test('fragments out of order, of another token or a repeated page are ignored', () => {
  const loader = createLoader();
  onHeader(loader, { token: 'A', mode: 'school', revision: 2, counts: { employees: 1 }, sections: {} });
  const text = JSON.stringify([{ id: 'x', name: 'س' }]);
  const bytes = Buffer.from(text);
  const half = 5;
  const f = (index, part, last, token = 'A') => ({ token, mode: 'school', kind: 'employees', offset: 0, index, base64: part.toString('base64'), last });
  assert.equal(onFragment(loader, f(1, bytes.subarray(half), true)), null, 'index 1 before index 0');
  assert.equal(onFragment(loader, f(0, bytes.subarray(0, half), false, 'B')), null, 'other token');
  assert.deepEqual(onFragment(loader, f(0, bytes.subarray(0, half), false)), { name: 'loadStateFragment', body: { token: 'A', index: 1 } });
  assert.equal(onPage(loader, { token: 'A', kind: 'employees', offset: 0, rows: [] }), null, 'page while fragments pending');
  assert.deepEqual(onFragment(loader, f(1, bytes.subarray(half), true)).name, 'loadStatePage');
  assert.equal(onFragment(loader, f(1, bytes.subarray(half), true)), null, 'fragment repeated after the last');
});

test('a failure, a refused start or a blocked dataset ends the load with its reason', () => {
  const native = new FakeNative({ settings: {}, employees: employees(150), records: [], sourceArchives: [] }, 1);
  const loader = createLoader();
  const first = onHeader(loader, native.startLoad()[1]);
  onPage(loader, native.handle(first.name, first.body)[1]);
  const error = 'تعذّر التحقق من سلامة النسخة: تغيرت القاعدة أثناء القراءة';
  onModeError(loader, { mode: 'school', error });
  assert.equal(loader.phase, 'failed');
  assert.equal(loader.error, error);
  assert.equal(onPage(loader, { token: loader.token, kind: 'employees', offset: 100, rows: [] }), null, 'pages after a failure are ignored');

  const refused = createLoader();
  onModeError(refused, { mode: 'school', error: 'حفظ جارٍ أو قاعدة بيانات محمية' });
  assert.equal(refused.phase, 'failed');

  const blocked = createLoader();
  onNotice(blocked, { message: BLOCKED_NOTICE, level: 'error' });
  assert.equal(blocked.phase, 'failed');
  assert.equal(blocked.blocked, true);

  const silent = createLoader();
  onBackupStatusSeen(silent);
  assert.equal(silent.phase, 'failed', 'backup status without a header: no load will come');
});

test('a new header replaces a running load; replies of the earlier token are ignored', () => {
  const state = { settings: {}, employees: employees(120), records: [], sourceArchives: [] };
  const native = new FakeNative(state, 3);
  const loader = createLoader();
  const [, header1] = native.startLoad('OLD');
  const firstRequest = onHeader(loader, header1);
  const oldPage = native.handle(firstRequest.name, firstRequest.body)[1];
  // The page is reloaded by the native side: a new header before the old page was taken.
  const [, header2] = native.startLoad('NEW');
  let message = onHeader(loader, header2);
  assert.equal(onPage(loader, oldPage), null);
  converse(native, message, (name, payload) => feed(loader, name, payload));
  assert.equal(loader.phase, 'done');
  assert.equal(loader.result.state.employees.length, 120);
});
