// Reports from a day entered through the page: the daily report as PDF through the preview, as XLSX through
// the save dialog, each answered beside the buttons without moving them or the screen, the workbook's answer
// in place of the PDF's, both in the exported files (window.__e2ePhase 'files'); or a report the renderer cannot
// fit, with the place it names, another report built as XLSX after the failure, and the retry with fewer
// rows of the report that failed (window.__e2ePhase 'layout'); or a day whose row no page holds, its PDF refused
// and its files saved (window.__e2ePhase 'unfit'). Driven through input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, sleep, target, ready, addEmployee } = window.__e2eInput;
  const pdfStatus = () => $('#pdf-status');
  const lastBuilt = () => ($('#last-built') || {}).textContent || '';

  async function enterDay() {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    for (const n of [1, 2]) await addEmployee(n);
    await target('nav-attendance', '#nav-attendance');
    await target('mark-all', '#mark-all-present');
    await until(() => $$('#screen table.attendance select[name=status]').every((s) => s.value === 'present'));
    e2e.log('entered', true);
    await target('nav-reports', '#nav-reports');
    // The daily report of today is what the screen offers first.
    e2e.log('report-kind', (await until(() => $('#report-kinds input[name=report-kind]:checked'))).value);
  }

  // Where the screen and its export buttons stand, to tell whether an answer moved them.
  const place = () => JSON.stringify([window.scrollY, ...['#export-pdf', '#export-xlsx', '#export-csv']
    .map((b) => { const r = $(b).getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top)]; })]);
  const inView = (el) => { const r = el.getBoundingClientRect(); return r.top >= 0 && r.bottom <= window.innerHeight; };
  const answers = () => $$('#export-answers > *').map((el) => el.id);

  async function files() {
    await enterDay();
    await target('export-pdf', '#export-pdf');
    const before = place();
    const saved = await until(() => pdfStatus() && pdfStatus().querySelector('bdi') && pdfStatus());
    await sleep(300); // a scroll, if the screen made one, and a paint
    e2e.log('pdf-saved', { text: saved.textContent, file: saved.querySelector('bdi').textContent,
      unmoved: place() === before, inView: inView(saved), answers: answers() });
    await target('export-xlsx', '#export-xlsx');
    const clicked = place();
    e2e.log('xlsx-saved', (await until(() => $('#file-status.success #file-saved-name bdi'))).textContent);
    await sleep(300);
    e2e.log('xlsx-answer', { unmoved: place() === clicked, inView: inView($('#file-status')), answers: answers(), last: lastBuilt() });
    await sleep(2500); // the harness's screenshot of the answer, before the next target scrolls the screen
    await target('nav-exports', '#nav-exports');
    const rows = await until(() => {
      const list = $$('#exported-files tbody tr');
      return list.length >= 2 && list;
    });
    e2e.log('exported-files', rows.map((tr) => tr.dataset.name));
  }

  async function layout() {
    await enterDay();
    await target('export-pdf', '#export-pdf');
    const failed = await until(() => pdfStatus() && pdfStatus().classList.contains('error') && pdfStatus());
    failed.scrollIntoView({ block: 'center' });
    e2e.log('layout-failed', { text: failed.textContent, where: ($('#layout-location') || {}).textContent || '' });
    await sleep(2500); // the harness's screenshot of the answer, before the next target scrolls the screen
    // Another report built after the failure: the day's summary as XLSX (the harness closes its save dialog).
    // The screen shows it, so no retry of the roster stands under the roster's failure.
    const summary = '#report-kinds label.kind-tile:has(input[value="daily-summary"])';
    await target('kind-summary', summary);
    await until(() => $(`${summary} input`).checked);
    await target('export-xlsx', '#export-xlsx');
    await until(() => $('#file-status'));
    e2e.log('other-built', { retry: Boolean($('#retry-fewer-rows')), last: lastBuilt() });
    // Back on the roster, the retry stands again and prints the roster.
    const daily = '#report-kinds label.kind-tile:has(input[value="daily"])';
    await target('kind-daily', daily);
    await until(() => $(`${daily} input`).checked);
    (await until(() => $('#retry-fewer-rows'))).scrollIntoView({ block: 'center' });
    e2e.log('retry-offered', $('#retry-fewer-rows').textContent);
    await sleep(2500);
    const from = e2e.replies.length;
    await target('retry', '#retry-fewer-rows');
    const start = await e2e.reply('receiveNativePDFStatus', (p) => p.done === false, from);
    e2e.log('retried', { message: start.message, last: lastBuilt() });
  }

  // A day whose roster row no PDF page can hold (a permission of 120 intervals, from the state file): the PDF
  // is refused with the row named, and the workbook and the CSV, which have no pages, are saved all the same.
  async function unfit() {
    await ready();
    e2e.log('ready', true);
    await target('nav-reports', '#nav-reports');
    await until(() => $('#report-kinds input[name=report-kind]:checked'));
    await target('export-pdf', '#export-pdf');
    e2e.log('pdf-refused', (await until(() => $('#build-error'))).textContent);
    for (const format of ['xlsx', 'csv']) {
      await target('export-' + format, '#export-' + format);
      await until(() => $('#file-status.info') && $('#file-status').textContent.includes('.' + format));
      const ended = await until(() => $('#file-status:not(.info)'));
      e2e.log('saved-' + format, { saved: ended.classList.contains('success'), written: ($('#file-written bdi') || {}).textContent || '' });
    }
  }

  const phases = { files, layout, unfit };
  (phases[window.__e2ePhase] || files)().catch((error) => e2e.fail(error.message));
})();
