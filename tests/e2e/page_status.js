// What the page says back to a person's clicks in the 1440 x 850 window, driven through input.js: the save
// line and the version line at the start, a PDF asked for without an employee from a button at the window's
// foot, a backup now in the backup panel, the diagnostics log, and an approval image too wide to be kept.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, sleep, target, ready } = window.__e2eInput;
  const inView = (el) => {
    const box = el.getBoundingClientRect();
    return box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight && box.left >= 0 && box.right <= window.innerWidth;
  };
  const seen = (el) => ({ text: el.textContent.trim(), inView: inView(el) });
  const settled = () => sleep(400); // a scroll and a paint

  async function run() {
    await ready();
    await sleep(300);
    const footer = $('footer.build');
    e2e.log('start', { save: $('#save-state').textContent, footer: seen(footer), scrolled: window.scrollY });
    e2e.log('ready', true);

    await target('nav-reports', '#nav-reports');
    await target('kind-individual', 'input[name=report-kind][value=individual]');
    await target('export-pdf', '#export-pdf', 'end');
    const error = await until(() => $('#build-error'));
    await settled();
    e2e.log('pdf-answer', seen(error));

    await target('nav-backup', '#nav-backup');
    await target('backup-now', '#backup-now', 'end');
    const answer = await until(() => $('#backup-answer'));
    await settled();
    e2e.log('backup', { answer: seen(answer), last: $('#backup-last').textContent, readAt: $('#backup-read-at').textContent });

    await target('diagnostics', '#diagnostics');
    const note = await until(() => $$('#notices .notice').find((n) => n.textContent.includes('سجل التشخيص')));
    e2e.log('diagnostics', seen(note));

    await target('nav-settings', '#nav-settings');
    await target('stamp-file', '.approval[data-key=stamp] label.file-button');
    const refusal = await until(() => $('#approval-error-stamp'));
    await settled();
    e2e.log('approval', seen(refusal));
    e2e.log('done');
  }

  run().catch((error) => e2e.fail(error.message));
})();
