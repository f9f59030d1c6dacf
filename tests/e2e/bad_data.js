// Stored and restored data the page must live with, in the real window (window.__e2ePhase):
// 'legacy': a migrated legacy file whose employees have no id or one id twice, with a name, a job and a note
// far past what can be typed, a civil number stored as a number, two records of one day and one of a date
// that is no day: the page saves once and then rests, says what it mended and left out in one notice, and
// the daily grid and the staff list keep their columns in the window; 'restore': crafted backups restored through the page's file input, one with
// two employees of one id (restored, read again, nothing more to save) and one nested 100,000 levels deep
// (refused with the reason). A completed restore reloads the page: the session storage says which part runs.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready, staffNames } = window.__e2eInput;

  // The save state in the header, each time it changes; the page's alerts, before they are shown.
  const saveState = () => ($('.save-state') || {}).textContent || '';
  let shown = null;
  setInterval(() => { if (saveState() !== shown) { shown = saveState(); e2e.log('save-state', shown); } }, 100);
  const pageAlert = window.alert;
  window.alert = (text) => { e2e.log('alert', String(text)); return pageAlert.call(window, text); };

  // Where a table's columns are: every header cell must lie inside the window, and the page must not
  // scroll sideways. `long` is the cell of the long name, whose whole text is its tooltip.
  function layout(table, long) {
    const cells = $$(table + ' thead th').map((th) => th.getBoundingClientRect());
    const text = $(long);
    return {
      columnsInside: cells.length > 0 && cells.every((r) => r.left >= 0 && r.right <= window.innerWidth + 0.5),
      pageWidth: document.documentElement.scrollWidth,
      windowWidth: window.innerWidth,
      rowHeight: Math.round(text.closest('tr').getBoundingClientRect().height),
      title: (text.getAttribute('title') || '').length,
      cut: text.scrollHeight > text.clientHeight,
    };
  }

  async function legacy() {
    await ready();
    e2e.log('ready', true);
    e2e.log('notice', await until(() => ($('#notices .notice') || {}).textContent));
    await until(() => $$('#screen table.attendance tbody tr[data-employee]').length === 4);
    const note = $('#screen table.attendance input[name=note]:not([disabled])');
    e2e.log('grid', { ...layout('#screen table.attendance', '#screen table.attendance .name .long-text'),
      noteTitle: (note.getAttribute('title') || '').length });
    await target('nav-staff', '#nav-staff');
    await until(() => $('#add-employee') && $$('#screen table.grid tbody tr').length === 4);
    e2e.log('staff-layout', { ...layout('#screen table.grid', '#screen table.grid .name .long-text'),
      jobTitle: Math.max(...$$('#screen table.grid tbody td:nth-child(3) .long-text').map((el) => el.title.length)) });
  }

  async function restore() {
    await ready();
    e2e.log('ready', true);
    await target('nav-backup', '#nav-backup');
    sessionStorage.setItem('e2e-part', 'restored');
    await target('restore', '#screen label.file-button');
  }

  async function restored() {
    await ready();
    e2e.log('reloaded', true);
    await target('nav-staff', '#nav-staff');
    await until(() => $('#add-employee'));
    e2e.log('staff', await until(() => staffNames().length && staffNames()));
    await target('nav-backup-deep', '#nav-backup');
    await target('restore-deep', '#screen label.file-button');
  }

  const part = window.__e2ePhase === 'legacy' ? legacy
    : sessionStorage.getItem('e2e-part') === 'restored' ? restored : restore;
  part().catch((error) => e2e.fail(error.message));
})();
