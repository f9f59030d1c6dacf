// What a row of the daily grid shows, the reason beneath it and the counter line above it agree, on a day
// that a legacy state left under a default schedule the load kept (assembly 07:15 after the start 07:00):
// a row without a record into which a departure and then a later arrival are typed (held, showing «متأخر»
// that it does not store), a record stored «متأخر» whose arrival is not after the assembly, one late by its
// arrival, one whose stored arrival is no time, one stored without a status (into which a departure before
// its arrival is typed: held, its reason naming the record «بلا حالة») and a late day whose arrival is
// spaces (no arrival written). The rows typed into stand where the load's notice at the window's foot never
// covers them once scrolled to. Driven through input.js; the harness types.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready } = window.__e2eInput;
  // Texts as a person reads them: the left-to-right isolates of a tooltip take no place.
  const plain = (text) => text.replace(/[\u2066-\u2069]/g, '');
  const rows = () => $$('#screen table.attendance tbody tr[data-employee]');
  const cell = (n, what) => `#screen tr[data-employee="${CSS.escape(rows()[n - 1].dataset.employee)}"] [name=${what}]`;
  const reasonOf = (tr) => (tr.nextElementSibling?.classList.contains('row-refusal') ? tr.nextElementSibling.textContent : '');
  // Each row as [status, arrival, departure, late cell, its tooltip, the reason beneath it], and the counters.
  const grid = () => ({
    rows: rows().map((tr) => {
      const late = tr.querySelector('.late');
      return [tr.querySelector('[name=status]').value, tr.querySelector('[name=arrival]').value,
        tr.querySelector('[name=departure]').value, late.textContent, plain(late.title), reasonOf(tr)];
    }),
    line: $('#day-summary').textContent,
  });

  (async function () {
    await ready();
    e2e.log('ready', true);
    await until(() => rows().length === 6);
    e2e.log('grid', grid());
    // Departure 13:00 into the empty first row (stored «حاضر»), then arrival 14:00 (held).
    await target('departure', cell(1, 'departure'));
    await until(() => rows()[0].querySelector('[name=status]').value === 'present' && document.activeElement?.name !== 'departure');
    await target('arrival', cell(1, 'arrival'));
    await until(() => reasonOf(rows()[0]) && document.activeElement?.name === 'departure');
    e2e.log('held', grid());
    // A departure 08:00 typed over the fifth row's record, stored without a status and arriving 09:00: held.
    await target('departure-5', cell(5, 'departure'));
    await until(() => reasonOf(rows()[4]) && document.activeElement?.name !== 'departure');
    e2e.log('held-5', grid());
  })().catch((error) => e2e.fail(error.message));
})();
