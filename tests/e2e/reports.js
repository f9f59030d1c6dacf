// Reports from a day entered through the page: the daily report as PDF through the preview, as XLSX through
// the save dialog, both in the exported files (window.__e2ePhase 'files'); or a report the renderer cannot
// fit, with the place it names and the retry with fewer rows (window.__e2ePhase 'layout'). Driven through
// input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, sleep, target, ready, addEmployee } = window.__e2eInput;
  const pdfStatus = () => $('#pdf-status');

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

  async function files() {
    await enterDay();
    await target('export-pdf', '#export-pdf');
    const saved = await until(() => pdfStatus() && pdfStatus().querySelector('bdi') && pdfStatus());
    saved.scrollIntoView({ block: 'center' });
    e2e.log('pdf-saved', { text: saved.textContent, file: saved.querySelector('bdi').textContent });
    await target('export-xlsx', '#export-xlsx');
    e2e.log('xlsx-saved', (await until(() => $('#file-status.success #file-saved-name bdi'))).textContent);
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
    const from = e2e.replies.length;
    await target('retry', '#retry-fewer-rows');
    const start = await e2e.reply('receiveNativePDFStatus', (p) => p.done === false, from);
    e2e.log('retried', start.message);
  }

  (window.__e2ePhase === 'layout' ? layout() : files()).catch((error) => e2e.fail(error.message));
})();
