// A legacy state whose record keeps an arrival stored as a number (1330), then the day's file (06:40 in,
// 13:30 out), in the real window: the preview counts the day updated and conflicting and names the kept
// arrival with the file's on the arrival's line alone; applied, the kept value stays and the file's departure
// is stored beside it. Driven through input.js; the harness chooses the file and reads the database.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready } = window.__e2eInput;

  (async function () {
    await ready();
    e2e.log('ready', true);
    await target('nav-import', '#nav-import');
    await until(() => $('#screen label.file-button'));
    await target('csv-file', '#screen label.file-button');
    await until(() => $('#apply-import'));
    e2e.log('preview', {
      counts: $$('#import-result ul.counts li').map((li) => li.textContent),
      conflicts: $$('#import-conflicts li').map((li) => li.textContent),
    });
    await target('apply', '#apply-import');
    e2e.log('applied', (await until(() => $('#import-result p.success'))).textContent);
  })().catch((error) => e2e.fail(error.message));
})();
