// The backup panel while a file stands in the place of the backups folder, and after the folder is back: a
// backup now is refused and the panel says why ("failed": its answer, text and level); the harness then puts
// a folder back and the person adds an employee, whose save takes the day's copy; back in the panel, its
// answer ("after") no longer tells the failure as what holds. Driven through input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, until, target, ready, addEmployee } = window.__e2eInput;
  const answer = () => {
    const el = $('#backup-answer');
    return el ? { text: el.textContent, level: el.className, role: el.getAttribute('role') } : null;
  };

  async function run() {
    await ready();
    e2e.log('ready', true);
    await target('nav-backup', '#nav-backup');
    const from = e2e.replies.length;
    await target('backup-now', '#backup-now');
    await e2e.reply('receiveNativePDFStatus', (p) => p.level === 'error', from);
    await until(() => $('#backup-answer.error'));
    e2e.log('failed', answer());

    await target('nav-staff', '#nav-staff');
    const saved = e2e.replies.length;
    await addEmployee(2);
    e2e.log('saved', await e2e.reply('receiveNativeSaveStatus', (p) => p.ok === true, saved));
    await target('nav-backup-again', '#nav-backup');
    await until(() => $('#backup-answer.success'));
    e2e.log('after', answer());
  }

  run().catch((error) => e2e.fail(error.message));
})();
