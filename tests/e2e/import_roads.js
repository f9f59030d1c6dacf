// The movement import beside the daily grid, as an officer meets it: an arrival typed in the grid, a file
// that completes its departure, a second file whose arrival contradicts the typed one, a file with a day
// whose departure comes before its arrival; then files as time clocks and spreadsheets write them: a
// morning and an afternoon download of one day, a file without a header whose first date is written with
// slashes, and times a spreadsheet kept as numbers; an arrival typed for a second employee, then the day's
// file; a file of Hijri dates beside a sound line. Driven through input.js; the harness types, chooses the
// files and reads the database.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready, addEmployee } = window.__e2eInput;
  const arrival = '#screen table.attendance tbody tr:nth-child(1) [name=arrival]';
  // A control of the n-th employee's row (a reason beneath a row is a row of the table too).
  const cell = (n, what) => {
    const tr = $$('#screen table.attendance tbody tr[data-employee]')[n - 1];
    return tr && `#screen tr[data-employee="${CSS.escape(tr.dataset.employee)}"] [name=${what}]`;
  };
  const withUnused = [6, 7, 9]; // the files whose lines not used are opened

  // The preview of a chosen file: its counts as shown, and the days it lists apart.
  const preview = () => ({
    lines: $('#import-result .card p').textContent,
    counts: $$('#import-result ul.counts li').map((li) => li.textContent),
    conflicts: $$('#import-conflicts li').map((li) => li.textContent),
    refused: $$('#import-refused li').map((li) => li.textContent),
    unused: $$('#import-result details:not([id]) li').map((li) => li.textContent),
  });

  // Whether the first line not used shows `value` as written, its first character left of its last (a
  // date shown in the other order, "08-07-1448", is read as another day).
  const shownAsWritten = (value) => {
    const li = $('#import-result details:not([id]) li');
    const walker = document.createTreeWalker(li, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(value);
      if (at < 0) continue;
      const box = (from) => { const r = document.createRange(); r.setStart(node, from); r.setEnd(node, from + 1); return r.getBoundingClientRect(); };
      return box(at).left < box(at + value.length - 1).left;
    }
    return false;
  };

  async function importFile(n) {
    await target('csv-file-' + n, '#screen label.file-button');
    await until(() => $('#apply-import'));
    e2e.log('preview-' + n, preview());
    if (withUnused.includes(n)) { // the lines not used, opened as a person opens them to read why
      await target('unused-' + n, '#import-result details:not([id]) summary');
      await until(() => $('#import-result details:not([id])').open);
      e2e.log('unused-open-' + n, n === 9 ? { asWritten: shownAsWritten('1448-07-08') } : true);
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
    await target('nav-staff-2', '#nav-staff');
    await addEmployee(2);
    await target('nav-attendance-2', '#nav-attendance');
    await target('arrival-2', await until(() => cell(2, 'arrival')));
    await until(() => $(cell(2, 'arrival')).value === '07:00' && document.activeElement?.name === 'departure');
    e2e.log('arrival-typed-2', $(cell(2, 'arrival')).value);
    await target('nav-import-2', '#nav-import');
    await until(() => $('#screen label.file-button'));
    for (const n of [8, 9]) await importFile(n);
  })().catch((error) => e2e.fail(error.message));
})();
