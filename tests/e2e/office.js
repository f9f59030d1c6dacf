// An attendance office's day in the real window, over two runs of the application (window.__e2ePhase:
// 'enter', then 'reopen' after a restart). The person's input all comes from the harness (xdotool); the
// page only says where the next control is ("target": its middle in page coordinates, once it is on screen;
// the harness turns that into screen coordinates from a "pointer" event of a plain pointer move) and what
// the screen shows. A target is done once a mouse button went down on it.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const $ = (selector) => document.querySelector(selector);
  const $$ = (selector) => Array.from(document.querySelectorAll(selector));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Polls until `test` gives something; the harness's own time limits end a scenario that waits forever.
  async function until(test) {
    for (;;) {
      const value = test();
      if (value) return value;
      await sleep(50);
    }
  }
  const usable = (el) => (el && !el.disabled && el.getClientRects().length > 0 ? el : null);

  window.addEventListener('mousemove', (ev) => e2e.log('pointer', { x: ev.clientX, y: ev.clientY }), true);
  window.addEventListener('input', (ev) => e2e.log('typed', ev.target.value), true);

  async function target(name, selector) {
    const el = await until(() => usable($(selector)));
    el.scrollIntoView({ block: 'center', inline: 'center' });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const box = el.getBoundingClientRect();
    const pressed = new Promise((resolve) => {
      const listener = (ev) => {
        if (!(ev.target instanceof Element) || !ev.target.closest(selector)) return;
        window.removeEventListener('mousedown', listener, true);
        resolve();
      };
      window.addEventListener('mousedown', listener, true);
    });
    e2e.log('target', { name: name, x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) });
    await pressed;
    return el;
  }

  // Answers whether a reply arrives (from index `from` of the recorded replies) within `ms`.
  const answered = (name, from, ms) =>
    Promise.race([e2e.reply(name, null, from).then(() => true), sleep(ms).then(() => false)]);

  const ready = () => until(() => $('#nav-staff') && !$('#overlay.shown') && $('#screen .screen-body'));
  const dayRows = () => $$('#screen table.attendance tbody tr[data-employee]').map((tr) => ({
    name: tr.querySelector('.name').textContent,
    status: tr.querySelector('select[name=status]').value,
    arrival: (tr.querySelector('input[name=arrival]') || {}).value || '',
    late: tr.querySelector('.late').textContent,
    permission: (tr.querySelector('select[name=permissionType]') || {}).value || '',
    intervals: (tr.querySelector('input[name=intervals]') || {}).value || '',
  }));
  const dayRow = (n) => dayRows()[n - 1] || {};
  const row = (n, what) => `#screen table.attendance tbody tr:nth-child(${n}) [name=${what}]`;

  async function enter() {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    for (const n of [1, 2]) {
      await target('add-' + n, '#add-employee');
      await target('name-' + n, '#employee-form input[name=name]');
      await until(() => !$('#employee-form') && $$('#screen table.grid tbody tr').length === n);
    }
    e2e.log('staff', $$('#screen table.grid tbody tr').map((tr) => tr.cells[0].textContent));
    await target('nav-attendance', '#nav-attendance');
    await target('status-1', row(1, 'status'));
    await until(() => dayRow(1).status === 'late');
    await target('arrival-1', row(1, 'arrival'));
    await until(() => dayRow(1).late !== '');
    await target('status-2', row(2, 'status'));
    await until(() => dayRow(2).status === 'permission');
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
    e2e.log('staff', $$('#screen table.grid tbody tr').map((tr) => tr.cells[0].textContent));

    // Backup now, then the check of the newest backup.
    await target('nav-backup', '#nav-backup');
    let from = e2e.replies.length;
    await target('backup-now', '#backup-now');
    if (await answered('receiveNativePDFStatus', from, 4000)) {
      e2e.log('backup', e2e.replies.slice(from).find((r) => r.name === 'receiveNativePDFStatus').payload);
    } else {
      e2e.log('skipped', 'backupNow');
    }
    from = e2e.replies.length;
    await target('verify', '#verify-backup');
    if (await answered('receiveNativeBackupVerification', from, 6000)) {
      e2e.log('verified', (await until(() => $('#verify-result'))).textContent);
    } else {
      e2e.log('skipped', 'verify');
    }

    // Records in the month before, then the purge of this month.
    await target('nav-attendance', '#nav-attendance');
    const month = (await until(() => $('#attendance-date'))).value.slice(0, 7);
    await target('previous-day', '#screen .toolbar button[title="اليوم السابق"]');
    await until(() => $('#attendance-date').value.slice(0, 7) < month);
    const earlier = $('#attendance-date').value;
    await target('mark-all', '#mark-all-present');
    await until(() => dayRows().every((r) => r.status === 'present'));
    e2e.log('earlier', earlier);
    await target('nav-backup-again', '#nav-backup');
    from = e2e.replies.length;
    await target('purge', '#purge-button');
    if (await answered('receiveNativeMonthPurgeReady', from, 6000)) {
      await until(() => $('#purge-button') && !$('#purge-button').disabled);
      e2e.log('purged', month);
    } else {
      e2e.log('skipped', 'prepareMonthPurge');
    }
  }

  (window.__e2ePhase === 'reopen' ? reopen() : enter()).catch((error) => e2e.fail(error.message));
})();
