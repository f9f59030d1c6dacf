// Shared by the scenarios that a person drives through the page's own controls. The person's input all comes
// from the harness (xdotool); the page only says where the next control is ("target": its middle in page
// coordinates, once it is on screen; the harness turns that into screen coordinates from a "pointer" event
// of a plain pointer move) and what the screen shows. A target is done once a mouse button went down on it.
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

  // block: where the control is scrolled to ("end": at the window's foot, as a person often finds it).
  async function target(name, selector, block = 'center') {
    const el = await until(() => usable($(selector)));
    el.scrollIntoView({ block: block, inline: 'center' });
    // Two frames let the scroll settle before the control is measured. A web view whose frames stall (seen
    // on a machine loaded far past its cores) runs no frame callback at all, as the page's own afterPaint
    // allows for: the scroll is then measured after a while instead.
    const frames = new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    await Promise.race([frames, sleep(500)]);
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

  // The page has loaded its data and shows a screen.
  const ready = () => until(() => $('#nav-staff') && !$('#overlay.shown') && $('#screen .screen-body'));
  const staffNames = () => $$('#screen table.grid tbody tr').map((tr) => tr.cells[0].textContent);

  // Adds employee number `n` of the list: the harness types the name, civil number and job into the form.
  async function addEmployee(n) {
    await target('add-' + n, '#add-employee');
    await target('name-' + n, '#employee-form input[name=name]');
    await until(() => !$('#employee-form') && $$('#screen table.grid tbody tr').length === n);
  }

  window.__e2eInput = { $, $$, sleep, until, target, answered, ready, staffNames, addEmployee };
})();
