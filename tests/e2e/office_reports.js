// The office's month (web/test/reports/office.js, given to the application as its legacy state file): the
// monthly and the late report of March 2026 and بشرى's individual report, each exported and saved from the
// preview. The harness reads their figures back from the PDF text. The individual report's employee is
// chosen in the list just before the button: the list shows بشرى while its change (from أمل) has not been
// handled when the button is pressed, and the report must be the one the screen shows. Driven through input.js; the period is set in the form's date
// fields by the script (typing into a date field is not what this scenario is about).
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, until, target, ready } = window.__e2eInput;
  const savedName = () => {
    const box = $('#pdf-status.success');
    const name = box && box.querySelector('bdi.file-name');
    return name ? name.textContent : '';
  };

  function setDate(name, value) {
    const input = $(`#report-choice input[name=${name}]`);
    input.value = value;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }

  async function save(kind) {
    const tile = `#report-kinds label.kind-tile:has(input[value="${kind}"])`;
    await target('kind-' + kind, tile);
    await until(() => $(`${tile} input`).checked && $('#report-choice input[name=from]'));
    setDate('from', '2026-03-01');
    setDate('to', '2026-03-31');
    if (kind === 'individual') {
      const list = await until(() => $('#report-choice select[name=employeeId]'));
      list.value = 'of-1';
      list.dispatchEvent(new Event('change', { bubbles: true }));
      list.value = 'of-2';
    }
    const before = savedName();
    await target('export-' + kind, '#export-pdf');
    const file = await until(() => savedName() !== before && savedName());
    e2e.log('saved-' + kind, file);
  }

  (async function () {
    await ready();
    e2e.log('ready', true);
    await target('nav-reports', '#nav-reports');
    await save('monthly');
    await save('late');
    await save('individual');
  })().catch((error) => e2e.fail(error.message));
})();
