// A legacy state that the load must mend without losing what the grid showed, then the page's own JSON copy
// of it restored through the backup screen, driven through input.js. A completed restore reloads the page,
// so the script runs again: the session storage says which part it is in.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready } = window.__e2eInput;
  const notice = (message, from) => e2e.reply('receiveNativePDFStatus', (p) => p.message === message, from);
  // Every question and alert of the page, told before it is shown.
  const pageConfirm = window.confirm;
  window.confirm = (text) => { e2e.log('question', String(text)); return pageConfirm.call(window, text); };
  const pageAlert = window.alert;
  window.alert = (text) => { e2e.log('alert', String(text)); return pageAlert.call(window, text); };

  // The grid's rows as shown: name, status, arrival, note.
  async function grid(rows) {
    await until(() => $$('#screen table.attendance tbody tr[data-employee]').length === rows);
    return $$('#screen table.attendance tbody tr[data-employee]').map((tr) => [
      tr.querySelector('.name').textContent, tr.querySelector('[name=status]').value,
      tr.querySelector('[name=arrival]').value, tr.querySelector('[name=note]').value]);
  }

  async function loaded() {
    await ready();
    e2e.log('ready', true);
    e2e.log('notice', await until(() => ($('#notices .notice') || {}).textContent));
    e2e.log('grid', await grid(2));
    await target('nav-backup', '#nav-backup');
    const from = e2e.replies.length;
    await target('export-json', '#export-json');
    await notice('حُفظ الملف في المكان الذي اخترته.', from);
    e2e.log('json-saved', true);
    sessionStorage.setItem('e2e-part', 'restored');
    await target('restore', '#screen label.file-button');
  }

  async function restored() {
    await ready();
    e2e.log('reloaded', true);
    await target('nav-attendance', '#nav-attendance');
    e2e.log('grid-restored', await grid(2));
  }

  (sessionStorage.getItem('e2e-part') === 'restored' ? restored() : loaded()).catch((error) => e2e.fail(error.message));
})();
