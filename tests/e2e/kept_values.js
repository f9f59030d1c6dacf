// A legacy state holding values no screen writes, in the real window: a permission whose intervals are a text
// with another person's row after it, a day's own schedule and a record under a date written day first, and two
// records of one employee and day. The grid shows every row, the day counted by its own schedule, and the
// load's notice, which says what it deleted and rewrote, is still shown half a minute later, and after five
// errors (which also stay until closed) it is still the first of the three notices shown, until it is closed.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, sleep, until, target, ready } = window.__e2eInput;
  const noticeTexts = () => $$('#notices .notice').map((n) => n.textContent);

  async function run() {
    await ready();
    e2e.log('ready', true);
    const notice = (await until(() => $('#notices .notice'))).textContent;
    e2e.log('notice', notice);
    const rows = await until(() => {
      const found = $$('#screen table.attendance tbody tr[data-employee]');
      return found.length === 3 && found;
    });
    const value = (tr, selector) => (tr.querySelector(selector) || {}).value;
    e2e.log('grid', rows.map((tr) => [
      tr.querySelector('.name').textContent, value(tr, 'select[name=status]'), value(tr, 'input[name=intervals]') ?? null,
      value(tr, 'input[name=arrival]'), tr.querySelector('td.late').textContent]));
    e2e.log('schedule', [$('#screen .schedule strong').textContent, $('#screen .schedule input[name=day-assembly]').value]);
    e2e.log('summary', $('#day-summary').textContent);
    e2e.log('page-errors', noticeTexts().filter((t) => t.includes('خطأ في الواجهة')));
    // What the load deleted is said until the person closes the notice.
    await sleep(30000);
    e2e.log('notice-later', noticeTexts().includes(notice));

    // Five errors after it: backups asked for while the backups folder cannot take a copy, each answered.
    await target('nav-backup', '#nav-backup');
    for (let n = 1; n <= 5; n += 1) {
      const from = e2e.replies.length;
      await target('backup-now-' + n, '#backup-now');
      await e2e.reply('receiveNativePDFStatus', (p) => p.level === 'error', from);
      await until(() => !$('#backup-now').disabled);
    }
    const shown = () => $$('#notices .notice').map((n) => ({ text: n.textContent, level: n.className.replace('notice ', '') }));
    e2e.log('after-errors', { load: notice, shown: shown() });
    await target('close-load', '#notices .notice:first-child button');
    await until(() => !noticeTexts().includes(notice));
    e2e.log('closed', { load: notice, shown: shown() });
  }

  run().catch((error) => e2e.fail(error.message));
})();
