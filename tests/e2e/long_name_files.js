// A person's report files under the longest names the page offers: the individual report of an employee whose
// name is 60 vowelled letters, as a CSV file and a workbook through the save dialog, each kept under the name
// proposed. The page says whom the report is of ("person"), what the dialog proposed ("dialog-<format>") and
// what the screen showed once the save ended ("saved-<format>"). Driven through input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, until, target, ready } = window.__e2eInput;
  const fileStatus = () => $('#file-status');

  async function saveFile(format, tag = format) {
    const before = fileStatus();
    await target(`${tag}-file`, `#export-${format}`);
    // The status box is drawn anew at each step of the save: each test reads the box once.
    const waiting = await until(() => { const box = fileStatus(); return box && box !== before && box.classList.contains('info') && box; });
    e2e.log(`dialog-${tag}`, { proposed: waiting.querySelector('bdi').textContent });
    const ended = await until(() => { const box = fileStatus(); return box && !box.classList.contains('info') && box; });
    e2e.log(`saved-${tag}`, {
      level: ended.classList.contains('success') ? 'success' : 'error',
      message: ended.firstChild ? ended.firstChild.textContent : '',
    });
  }

  (async function () {
    await ready();
    e2e.log('ready', true);
    await target('nav-reports', '#nav-reports');
    const tile = '#report-kinds label.kind-tile:has(input[value="individual"])';
    await target('kind-individual', tile);
    await until(() => $(`${tile} input`).checked);
    const select = await until(() => $('#report-choice select[name=employeeId]'));
    select.value = select.options[1].value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
    e2e.log('person', select.options[1].textContent);
    for (const format of ['csv', 'xlsx']) await saveFile(format);
    await saveFile('csv', 'typed');
  })().catch((error) => e2e.fail(error.message));
})();
