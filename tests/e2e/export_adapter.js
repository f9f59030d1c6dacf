// Runs the page-side export scenarios (tests/export-scenarios) in the real page. The runner puts this before
// them, after a line setting window.__e2eExportScenario. It gives them `report` (each line becomes an
// "export" event for the harness), chooses their scenario through the location hash, and keeps their reply
// wrappers in front of the page's own reply functions whichever of the two defines its functions first:
// the first function set after this script is the scenario's wrapper, every later one is the page's.
(function () {
  'use strict';
  const send = (kind, data) => window.postMessage({ quorvelE2E: JSON.stringify({ kind: kind, data: data }) }, '*');
  window.report = (line) => send('export', String(line));
  for (const name of ['receiveNativePDFStatus', 'receivePDFReadiness', 'receiveExportedFiles']) {
    let page = window[name];
    let scenario = null;
    const toPage = function (payload) {
      if (typeof page === 'function') return page.call(window, payload);
    };
    Object.defineProperty(window, name, {
      configurable: true,
      get() { return scenario || toPage; },
      set(value) { if (scenario === null) scenario = value; else page = value; },
    });
  }
  history.replaceState(null, '', '#scenario=' + window.__e2eExportScenario);
  send('page', { href: location.href });
})();
