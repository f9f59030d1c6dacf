// A month purge while the page saves whole (a stored record the page cannot name by its key), with a change
// of the month stored between the purge's copy and its removal. The native side answers each message at
// once, so the page would see the purge's "ready" before the change is even sent: here both answers are held
// until the change is stored, then handed to the page in the order the native side gave them (the "ready",
// then the change's save status), as when the change goes out while the copy is being taken. Driven through
// input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready } = window.__e2eInput;

  // Held answers by reply name; the reply functions common.js records stay the ones that reach the page.
  const held = new Map();
  const handOn = {};
  let holding = false;
  for (const name of ['receiveNativeMonthPurgeReady', 'receiveNativeSaveStatus']) {
    const recorded = Object.getOwnPropertyDescriptor(window, name);
    handOn[name] = (payload) => recorded.get.call(window)(payload);
    Object.defineProperty(window, name, {
      configurable: true,
      get() {
        return (payload) => {
          if (!holding) return handOn[name](payload);
          held.set(name, payload);
          e2e.log('held', name);
        };
      },
      set(value) { recorded.set.call(window, value); },
    });
  }

  async function run() {
    await ready();
    e2e.log('ready', true);
    await target('nav-backup', '#nav-backup');
    holding = true;
    await target('purge', '#purge-button');
    await until(() => held.has('receiveNativeMonthPurgeReady'));
    await target('nav-attendance', '#nav-attendance');
    await target('status-1', '#screen table.attendance tbody tr:nth-child(1) [name=status]');
    const saved = await until(() => held.get('receiveNativeSaveStatus'));
    e2e.log('edit-saved', saved);
    holding = false;
    handOn.receiveNativeMonthPurgeReady(held.get('receiveNativeMonthPurgeReady'));
    handOn.receiveNativeSaveStatus(saved);
    await target('nav-backup-again', '#nav-backup');
    await until(() => $('#purge-button') && !$('#purge-button').disabled);
    e2e.log('purged', $$('#notices .notice-text').map((n) => n.textContent));
    const since = await until(() => $('#backup-since'));
    since.scrollIntoView({ block: 'center' });
    e2e.log('panel', { count: $('#backup-count').textContent, since: $$('#backup-since li').map((li) => li.textContent) });
  }

  run().catch((error) => e2e.fail(error.message));
})();
