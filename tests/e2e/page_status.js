// What the page says back to a person's clicks in the 1440 x 850 window, driven through input.js: the save
// line and the version line at the start, a PDF asked for without an employee from a button at the window's
// foot, a backup now in the backup panel, the diagnostics log, and an approval image too wide to be kept;
// then, with an employee's absence stored (a whole save, and the page loaded again), a movements file that
// contradicts it.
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
  // A saved file's name as a person reads it: left to right as a whole, its parts (the Arabic title, then the
  // dates, times and extension) each after the one before on its line.
  function nameReads(el) {
    // Each part's first line box comes after the last line box of the part before it.
    const parts = [...el.children].map((c) => [...c.getClientRects()].map((r) => ({ left: Math.round(r.left), right: Math.round(r.right), top: Math.round(r.top) })));
    const inOrder = parts.every((boxes, i) => {
      if (i === 0) return boxes.length > 0;
      const [a, b] = [parts[i - 1][parts[i - 1].length - 1], boxes[0]];
      return Boolean(a && b) && (b.top === a.top ? b.left >= a.right - 1 : b.top > a.top);
    });
    return { text: el.textContent, ltr: getComputedStyle(el).direction === 'ltr', first: el.children[0] ? el.children[0].textContent : '', inOrder };
  }
  // A path in a note: a box of its own, left to right, its first character ("/") at the start of its first line.
  function pathReads(el) {
    const range = document.createRange();
    range.setStart(el.firstChild.firstChild, 0);
    range.setEnd(el.firstChild.firstChild, 1);
    const first = range.getBoundingClientRect();
    const box = el.getBoundingClientRect();
    return { text: el.textContent, ltr: getComputedStyle(el).direction === 'ltr',
      startsTheBox: Math.abs(first.left - box.left) <= 2 && Math.abs(first.top - box.top) <= 4 };
  }

  async function run() {
    await ready();
    // A new database's defaults are saved once loaded: the line is read after that save.
    await Promise.race([until(() => $('#save-state').textContent === 'لا تغييرات منذ فتح التطبيق'), sleep(15000)]);
    const footer = $('footer.build');
    e2e.log('start', { save: $('#save-state').textContent, footer: seen(footer), scrolled: window.scrollY,
      plural: [0, 1, 2, 6, 11, 100].map((n) => new Intl.PluralRules('ar').select(n)) });
    e2e.log('ready', true);

    await target('nav-reports', '#nav-reports');
    await target('kind-individual', 'input[name=report-kind][value=individual]');
    await until(() => $('#report-choice select[name=employeeId]')); // the screen drawn again for the kind
    await target('export-pdf', '#export-pdf', 'end');
    const error = await until(() => $('#build-error'));
    await settled();
    e2e.log('pdf-answer', seen(error));
    const monthly = '#report-kinds label.kind-tile:has(input[value="monthly"])';
    await target('kind-monthly', monthly);
    const picker = await until(() => $('#report-choice .month-picker'));
    e2e.log('month-label', picker.closest('.field').querySelector('.field-label').textContent);
    await sleep(1000); // the harness's screenshot of the month picker

    await target('nav-backup', '#nav-backup');
    await target('backup-now', '#backup-now', 'end');
    const answer = await until(() => $('#backup-answer'));
    await settled();
    e2e.log('backup', { answer: seen(answer), last: $('#backup-last').textContent, readAt: $('#backup-read-at').textContent });

    await target('diagnostics', '#diagnostics');
    const note = await until(() => $$('#notices .notice').find((n) => n.textContent.includes('سجل التشخيص')));
    e2e.log('diagnostics', seen(note));
    const path = note.querySelector('.file-name');
    e2e.log('diagnostics-path', path ? pathReads(path) : null);
    await sleep(3000); // the harness's screenshot of the note

    await target('nav-exports', '#nav-exports');
    const saved = await until(() => $$('#exported-files tbody tr').find((tr) => tr.dataset.name.startsWith('تقرير')));
    e2e.log('saved-name', nameReads(saved.querySelector('.file-name')));
    await target('reveal-saved', '#exported-files tbody tr:first-child .row-actions button:last-child');
    const revealed = await until(() => $$('#notices .notice').find((n) => n.textContent.includes('إظهار الملف')));
    const named = revealed.querySelector('.file-name');
    e2e.log('revealed-name', named ? nameReads(named) : null);
    await sleep(1000); // the harness's screenshot of the list and the note

    await target('nav-settings', '#nav-settings');
    await target('stamp-file', '.approval[data-key=stamp] label.file-button');
    const refusal = await until(() => $('#approval-error-stamp'));
    await settled();
    e2e.log('approval', seen(refusal));
    await sleep(3000); // the harness's screenshot of the refusal

    const from = e2e.replies.length;
    const state = { settings: {}, employees: [{ id: 'e1', name: 'سعاد بنت خالد', national: '1234567890' }],
      records: [{ employeeId: 'e1', date: '2026-03-01', status: 'absent' }] };
    e2e.post('saveState', { data: JSON.stringify(state), mode: 'school', requestId: 'seed' });
    await e2e.reply('receiveNativeSaveStatus', (p) => p.requestId === 'seed' && p.ok === true, from);
    sessionStorage.setItem('e2e-part', 'import');
    location.reload();
  }

  async function importFile() {
    await ready();
    await target('nav-import', '#nav-import');
    await target('csv-file', '#screen label.file-button');
    const conflicts = await until(() => $('#import-conflicts'));
    await settled();
    e2e.log('conflicts', { items: $$('#import-conflicts li').map((li) => li.textContent), inView: inView(conflicts) });
  }

  (sessionStorage.getItem('e2e-part') === 'import' ? importFile() : run()).catch((error) => e2e.fail(error.message));
})();
