// A JSON copy of all the data saved through the save dialog, the data changed, then the copy restored from
// its file through the page's file input (its question declined with Return and with Escape first), driven
// through input.js (a target's name is used once: the harness clicks where the last target of that name
// was). A completed restore reloads the page, so the script runs again: the session storage says which
// part it is in.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready, staffNames, addEmployee } = window.__e2eInput;
  const notice = (message, from) => e2e.reply('receiveNativePDFStatus', (p) => p.message === message, from);
  // Every question the page asks, told with its answer once it is answered.
  const questions = [];
  const pageConfirm = window.confirm;
  window.confirm = function (text) {
    const answer = pageConfirm.call(window, text);
    questions.push({ text: text, answer: answer });
    e2e.log('question', { text: text, answer: answer });
    return answer;
  };

  async function enter() {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    await addEmployee(1);
    await target('nav-attendance', '#nav-attendance');
    await target('mark-all', '#mark-all-present');
    await until(() => $$('#screen table.attendance select[name=status]').every((s) => s.value === 'present'));
    e2e.log('entered', true);

    await target('nav-backup', '#nav-backup');
    const from = e2e.replies.length;
    await target('export-json', '#export-json');
    await notice('حُفظ الملف في المكان الذي اخترته.', from);
    // The page's own notice names the file written.
    const told = await until(() => $$('#notices .notice').find((n) => n.textContent.includes('.json')));
    e2e.log('json-saved', { notice: told.textContent.replace(/×$/, ''), notices: $$('#notices .notice').length });

    await target('nav-staff-again', '#nav-staff');
    await target('remove-1', '#screen table.grid tbody tr:first-child button.danger');
    await until(() => $$('#screen table.grid tbody tr').length === 0);
    e2e.log('removed', true);

    await target('nav-backup-again', '#nav-backup');
    // The restore asked for and declined with a key: Return, then Escape.
    for (const key of ['return', 'escape']) {
      const asked = questions.length;
      await target('restore-' + key, '#screen label.file-button');
      await until(() => questions.length > asked);
      e2e.log('declined-' + key, questions[asked].answer);
    }
    sessionStorage.setItem('e2e-part', 'restored');
    await target('restore', '#screen label.file-button');
  }

  async function restored() {
    await ready();
    e2e.log('save-line', await until(() => $('#save-state').textContent));
    await target('nav-staff-restored', '#nav-staff');
    await until(() => $('#add-employee'));
    e2e.log('staff', await until(() => staffNames().length && staffNames()));
    await target('nav-backup-restored', '#nav-backup');
    e2e.log('backup-restored', (await until(() => $('#backup-restored'))).textContent);
  }

  (sessionStorage.getItem('e2e-part') === 'restored' ? restored() : enter()).catch((error) => e2e.fail(error.message));
})();
