// An attendance office's day in the real window, over two runs of the application (window.__e2ePhase:
// 'enter', then 'reopen' after a restart), driven through input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready, staffNames, addEmployee } = window.__e2eInput;

  const dayRows = () => $$('#screen table.attendance tbody tr[data-employee]').map((tr) => ({
    name: tr.querySelector('.name').textContent,
    status: tr.querySelector('select[name=status]').value,
    arrival: (tr.querySelector('input[name=arrival]') || {}).value || '',
    late: tr.querySelector('.late').textContent,
    permission: (tr.querySelector('select[name=permissionType]') || {}).value || '',
    intervals: (tr.querySelector('input[name=intervals]') || {}).value || '',
  }));
  const dayRow = (n) => dayRows()[n - 1] || {};
  // The day field shows day/month/year.
  const shownDay = (input) => input.value.split('/').reverse().join('-');
  const row = (n, what) => `#screen table.attendance tbody tr:nth-child(${n}) [name=${what}]`;

  async function enter() {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    for (const n of [1, 2]) await addEmployee(n);
    e2e.log('staff', staffNames());
    await target('nav-attendance', '#nav-attendance');
    await target('status-1', row(1, 'status'));
    await until(() => dayRow(1).status === 'late');
    await target('arrival-1', row(1, 'arrival'));
    await until(() => /^[0-9]+$/.test(dayRow(1).late)); // a late day without its arrival yet shows "—".
    // Where the time boxes stand before a row shows its permission's details, and after.
    const boxes = () => [1, 2].map((n) => ['arrival', 'departure'].map((k) => Math.round($(row(n, k)).getBoundingClientRect().left)));
    const before = boxes();
    await target('status-2', row(2, 'status'));
    await until(() => dayRow(2).status === 'permission');
    e2e.log('columns', { before, after: boxes() });
    await target('intervals-2', row(2, 'intervals'));
    await until(() => dayRow(2).intervals !== '' && document.activeElement !== $(row(2, 'intervals')));
    e2e.log('day', dayRows());
  }

  async function reopen() {
    await ready();
    e2e.log('ready', true);
    e2e.log('day', dayRows());

    // A training civil number is refused in the form, with the reason.
    await target('nav-staff', '#nav-staff');
    await target('add-3', '#add-employee');
    await target('name-3', '#employee-form input[name=name]');
    const error = await until(() => $('#employee-form .error'));
    e2e.log('form-error', error.textContent);
    await target('cancel', '#employee-form .actions button[type=button]');
    await until(() => !$('#employee-form'));
    e2e.log('staff', staffNames());

    // Backup now, then the check of the newest backup.
    await target('nav-backup', '#nav-backup');
    let from = e2e.replies.length;
    await target('backup-now', '#backup-now');
    e2e.log('backup', await e2e.reply('receiveNativePDFStatus', null, from));
    from = e2e.replies.length;
    await target('verify', '#verify-backup');
    await e2e.reply('receiveNativeBackupVerification', null, from);
    e2e.log('verified', (await until(() => $('#verify-result'))).textContent);

    // Records in the month before, then the purge of this month.
    await target('nav-attendance', '#nav-attendance');
    const month = shownDay(await until(() => $('#attendance-date'))).slice(0, 7);
    await target('previous-day', '#screen .toolbar button[title="اليوم السابق"]');
    await until(() => shownDay($('#attendance-date')).slice(0, 7) < month);
    const earlier = shownDay($('#attendance-date'));
    await target('mark-all', '#mark-all-present');
    await until(() => dayRows().every((r) => r.status === 'present'));
    e2e.log('earlier', earlier);
    await target('nav-backup-again', '#nav-backup');
    from = e2e.replies.length;
    await target('purge', '#purge-button');
    await e2e.reply('receiveNativeMonthPurgeReady', null, from);
    await until(() => $('#purge-button') && !$('#purge-button').disabled);
    e2e.log('purged', month);
    const since = await until(() => $('#backup-since'));
    since.scrollIntoView({ block: 'center' });
    e2e.log('purge-copy', { count: $('#backup-count').textContent, last: $('#backup-last').textContent,
      since: $$('#backup-since li').map((li) => li.textContent) });
  }

  (window.__e2ePhase === 'reopen' ? reopen() : enter()).catch((error) => e2e.fail(error.message));
})();
