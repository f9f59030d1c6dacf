// A legacy state whose records stored «متأخر» keep an arrival stored as a number (1330) and no arrival at all,
// then the day's file (06:40 in and 13:30 out for the first, 13:30 out for the second), in the real window:
// the preview counts both days updated and the first conflicting, and names the kept arrival with the file's
// on the arrival's line alone; applied, the kept value stays and the file's departures are stored beside it,
// and the daily grid shows both days as they are kept. Driven through input.js; the harness chooses the file
// and reads the database.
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
    await target('nav-attendance', '#nav-attendance');
    const rows = await until(() => {
      const shown = $$('#screen table.attendance tbody tr[data-employee]');
      return shown.length === 2 && shown;
    });
    e2e.log('grid', rows.map((tr) => [...['status', 'arrival', 'departure'].map((name) => tr.querySelector(`[name=${name}]`).value),
      tr.querySelector('.late').textContent]));
  })().catch((error) => e2e.fail(error.message));
})();
