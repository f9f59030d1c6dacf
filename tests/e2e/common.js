// Shared part of every end-to-end scenario; the runner puts it before the scenario's own script. Runs in
// the page's world at document end of the top frame. Every event goes to the test hook, which writes it as
// one standard-output line "QUORVEL_E2E " + JSON for the harness.
(function () {
  'use strict';
  const replyNames = [
    'receiveNativeSaveStatus', 'receiveNativePatchReady', 'receiveNativePatchPartStatus', 'receiveNativeModeError',
    'receiveNativePagedHeader', 'receiveNativePagedPage', 'receiveNativePagedFragment', 'receiveNativePagedComplete',
    'receiveNativePDFStatus', 'receivePDFReadiness', 'receiveNativeMonthPurgeReady', 'receiveNativeBackupStatus',
    'receiveExportedFiles', 'receiveNativeBackupVerification', 'receiveApprovalAssets', 'receiveApprovalStatus'];
  const waiters = [];
  const e2e = {
    replies: [],
    log(kind, data) {
      window.postMessage({ quorvelE2E: JSON.stringify({ kind: kind, data: data === undefined ? null : data }) }, '*');
    },
    post(name, body) { window.webkit.messageHandlers[name].postMessage(body); },
    // Resolves with the first reply (already received from index `from` on, or arriving later) that
    // matches; the harness's own time limit ends a scenario that waits for nothing.
    reply(name, test, from) {
      const start = from === undefined ? 0 : from;
      for (let i = start; i < e2e.replies.length; i++) {
        const r = e2e.replies[i];
        if (r.name === name && (!test || test(r.payload))) return Promise.resolve(r.payload);
      }
      return new Promise((resolve) => waiters.push({ name: name, test: test, resolve: resolve }));
    },
    fail(message) { e2e.log('fail', String(message)); },
    // Counts the loads of the page in this window (the session storage outlives a reload) and logs it.
    countLoad() {
      const loads = Number(sessionStorage.getItem('e2e-loads') || '0') + 1;
      sessionStorage.setItem('e2e-loads', String(loads));
      e2e.log('load', loads);
      return loads;
    },
  };
  // Every reply function records its call, then reaches the page's own function, if the page has one.
  replyNames.forEach(function (name) {
    let pageFunction = window[name];
    Object.defineProperty(window, name, {
      configurable: true,
      get() {
        return function (payload) {
          e2e.replies.push({ name: name, payload: payload });
          const summary = JSON.stringify(payload);
          e2e.log('reply', { name: name, payload: summary.length > 400 ? summary.slice(0, 400) : payload });
          for (let i = waiters.length - 1; i >= 0; i--) {
            const w = waiters[i];
            if (w.name === name && (!w.test || w.test(payload))) { waiters.splice(i, 1); w.resolve(payload); }
          }
          if (typeof pageFunction === 'function') return pageFunction.call(window, payload);
        };
      },
      set(value) { pageFunction = value; },
    });
  });
  window.__e2e = e2e;
  e2e.log('page', { href: location.href, hasBridge: !!(window.webkit && window.webkit.messageHandlers) });
})();
