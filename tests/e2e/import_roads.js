// The movement import beside the daily grid, as an officer meets it: an arrival typed in the grid, a file
// that completes its departure, a second file whose arrival contradicts the typed one, a file with a day
// whose departure comes before its arrival; then files as time clocks and spreadsheets write them: a
// morning and an afternoon download of one day, a file without a header whose first date is written with
// slashes, and times a spreadsheet kept as numbers. Driven through input.js; the harness types, chooses the
// files and reads the database.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready, addEmployee } = window.__e2eInput;
  const arrival = '#screen table.attendance tbody tr:nth-child(1) [name=arrival]';

  // The preview of a chosen file: its counts as shown, and the days it lists apart.
  const preview = () => ({
    lines: $('#import-result .card p').textContent,
    counts: $$('#import-result ul.counts li').map((li) => li.textContent),
    conflicts: $$('#import-conflicts li').map((li) => li.textContent),
    refused: $$('#import-refused li').map((li) => li.textContent),
    unused: $$('#import-result details:not([id]) li').map((li) => li.textContent),
  });

  async function importFile(n) {
    await target('csv-file-' + n, '#screen label.file-button');
    await until(() => $('#apply-import'));
    e2e.log('preview-' + n, preview());
    if (n >= 6) { // the lines not used, opened as a person opens them to read why
      await target('unused-' + n, '#import-result details:not([id]) summary');
      await until(() => $('#import-result details:not([id])').open);
      e2e.log('unused-open-' + n, true);
    }
    await target('apply-' + n, '#apply-import');
    e2e.log('applied-' + n, (await until(() => $('#import-result p.success'))).textContent);
  }

  (async function () {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    await addEmployee(1);
    await target('nav-attendance', '#nav-attendance');
    await target('arrival', arrival);
    await until(() => $(arrival).value === '07:30' && document.activeElement?.name === 'departure');
    e2e.log('arrival-typed', $(arrival).value);
    await target('nav-import', '#nav-import');
    await until(() => $('#screen label.file-button'));
    for (const n of [1, 2, 3, 4, 5, 6, 7]) await importFile(n);
  })().catch((error) => e2e.fail(error.message));
})();
