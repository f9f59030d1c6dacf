// A change saved, then the page's web process killed by the harness: the page loaded again in the same
// window says when the data was last saved, as the page before it did. Driven through input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, until, target, ready, staffNames, addEmployee } = window.__e2eInput;
  const line = () => $('#save-state').textContent;

  async function first() {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    await addEmployee(1);
    e2e.log('staff', staffNames());
    e2e.log('saved', await until(() => (line().startsWith('آخر حفظ: ') ? line() : '')));
  }

  // The window's session storage counts this load: a second one exists only if it outlived the web process.
  async function again() {
    await ready();
    e2e.log('again', await until(() => line()));
  }

  (e2e.countLoad() === 1 ? first() : again()).catch((error) => e2e.fail(error.message));
})();
