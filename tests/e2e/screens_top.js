// Every screen opens at its top: with forty employees the daily grid and the staff list are longer than the
// window; each screen is scrolled down with the wheel (the harness turns it) and the next one opened from
// the navigation, which is reached by scrolling no further up than it takes to show it. Driven through
// input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, sleep, until, target, ready } = window.__e2eInput;
  const title = () => ($('#screen .screen-title') || {}).textContent || '';

  // The screen shown is scrolled down (the harness turns the wheel until the page says so), then the one
  // given is opened: where it stands once it shows.
  async function scrolledThenOpen(key, name) {
    e2e.log('scroll-' + key, title());
    e2e.log('scrolled-' + key, await until(() => window.scrollY >= 300 && window.scrollY));
    // The wheel's scroll runs on after its last notch: the navigation is sought once it has come to rest.
    for (let last = -1; window.scrollY !== last;) { last = window.scrollY; await sleep(200); }
    await target('nav-' + key, '#nav-' + key, 'nearest');
    await until(() => title() === name);
    e2e.log('opened-' + key, { title: title(), scrollY: window.scrollY, titleTop: Math.round($('#screen .screen-title').getBoundingClientRect().top) });
  }

  (async function () {
    await ready();
    await until(() => title() === 'الحضور اليومي' && document.querySelectorAll('#screen table.attendance tbody tr').length === 40);
    e2e.log('ready', true);
    await scrolledThenOpen('staff', 'الموظفون');
    await scrolledThenOpen('attendance', 'الحضور اليومي');
    await scrolledThenOpen('reports', 'التقارير');
  })().catch((error) => e2e.fail(error.message));
})();
