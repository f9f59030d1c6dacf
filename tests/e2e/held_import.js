// A held row of the daily grid beneath an import: a file gives two employees their arrivals, a departure
// before the arrival is typed into each row (held), a corrected file is imported, and back on the grid each
// departure is mended. The rows show, say and store what the second file left, never the day as it was when
// the rows were held. Before the mends, a departure typed again brings up the held row's notice and a new
// schedule for the day is applied while it is shown: the notice says what the reason says under the new
// schedule; the default schedule is then taken back. Driven through input.js; the harness types, chooses
// the files and reads the database.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready, addEmployee } = window.__e2eInput;
  const rows = () => $$('#screen table.attendance tbody tr[data-employee]');
  // A control of the n-th employee's row (a reason beneath a row is a row of the table too).
  const cell = (n, what) => `#screen tr[data-employee="${CSS.escape(rows()[n - 1].dataset.employee)}"] [name=${what}]`;
  // A row as shown: its times, its late minutes and the reason beneath it ('' for none).
  const shown = (n) => {
    const tr = rows()[n - 1];
    const next = tr.nextElementSibling;
    return {
      status: tr.querySelector('select[name=status]').value,
      arrival: tr.querySelector('[name=arrival]').value,
      departure: tr.querySelector('[name=departure]').value,
      late: tr.querySelector('.late').textContent,
      reason: next && next.classList.contains('row-refusal') ? next.textContent : '',
    };
  };
  // The notices about held rows shown now.
  const heldNotices = () => $$('#notices .notice').map((n) => n.textContent.replace(/×$/, '')).filter((t) => t.includes('قبل الحضور'));
  const grid = () => ({ rows: [1, 2].map(shown), notices: heldNotices() });

  async function importFile(n) {
    await target('nav-import-' + n, '#nav-import');
    await target('csv-file-' + n, '#screen label.file-button');
    await until(() => $('#apply-import'));
    await target('apply-' + n, '#apply-import');
    e2e.log('applied-' + n, (await until(() => $('#import-result p.success'))).textContent);
  }

  // A time typed into a row's box (the harness types it, then Tab on to the row's note).
  async function typeTime(name, n, what) {
    await until(() => rows().length === 2);
    await target(name, cell(n, what));
    await until(() => document.activeElement?.name === 'note' && document.activeElement.closest('tr') === rows()[n - 1]);
  }

  (async function () {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    for (const n of [1, 2]) await addEmployee(n);
    await importFile(1);
    await target('nav-attendance-1', '#nav-attendance');
    for (const n of [1, 2]) {
      await typeTime('departure-' + n, n, 'departure');
      await until(() => shown(n).reason !== '');
    }
    e2e.log('held', grid());
    await importFile(2);
    await target('nav-attendance-2', '#nav-attendance');
    await until(() => rows().length === 2);
    e2e.log('after-import', grid());
    // The assembly typed (nothing applied yet), then the held row's notice brought up by a departure typed
    // again, then the schedule applied: each grid logged once its reason has changed, the notices as they
    // are at that moment.
    await target('assembly', '#screen .schedule input[name=day-assembly]');
    await typeTime('renotice', 2, 'departure');
    e2e.log('renoticed', grid());
    // «اعتماد جدول لهذا اليوم», then «العودة للجدول الافتراضي» (shown once the day has its own schedule).
    for (const [name, n] of [['new-schedule', 1], ['default-schedule', 2]]) {
      const before = shown(2).reason;
      await target(name, `#screen .schedule > button:nth-of-type(${n})`);
      await until(() => shown(2).reason !== before);
      e2e.log(name, grid());
    }
    for (const n of [1, 2]) await typeTime('mend-' + n, n, 'departure');
    await until(() => shown(2).reason === '');
    e2e.log('mended', grid());
  })().catch((error) => e2e.fail(error.message));
})();
