// Every report kind as an XLSX and a CSV file through the save dialog, from a day entered through the page.
// The page names each export's button ("xlsx-<kind>", "csv-<kind>"), then says what the dialog proposed
// ("dialog-<kind>-<format>") and what the screen showed once the save ended
// ("saved-<kind>-<format>": the notice, the file written and its name among the exported files); at the end the names the exported files list shows ("exported-files"). The
// fields a kind asks for are set by the script (typing them is not what this scenario is about); a report
// of one person says whom the screen offers as chosen ("person-<kind>"). Driven through input.js.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, sleep, target, ready, addEmployee } = window.__e2eInput;
  const fileStatus = () => $('#file-status');

  function setField(selector, value, event = 'change') {
    const input = $(selector);
    input.value = value;
    input.dispatchEvent(new Event(event, { bubbles: true }));
  }

  // The fields each kind asks for, beyond the screen's own first values (today, the month so far).
  function chooseFor(kind, tag = kind, person = 1) {
    if (kind === 'individual' || kind === 'employee-events') {
      const select = $('#report-choice select[name=employeeId]');
      setField('#report-choice select[name=employeeId]', select.options[person].value);
      e2e.log(`person-${tag}`, select.options[person].textContent);
    } else if (kind === 'search') {
      setField('#report-choice input[name=query]', 'بنت', 'input');
    }
  }

  async function enterDay() {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    for (const n of [1, 2, 3, 4]) await addEmployee(n);
    await target('nav-attendance', '#nav-attendance');
    await target('mark-all', '#mark-all-present');
    await until(() => $$('#screen table.attendance select[name=status]').every((s) => s.value === 'present'));
    e2e.log('entered', true);
    await target('nav-reports', '#nav-reports');
    e2e.log('report-kind', (await until(() => $('#report-kinds input[name=report-kind]:checked'))).value);
  }

  // The PDF through its preview, as an office does before the files: the harness saves the preview.
  const savedPdf = () => {
    const box = $('#pdf-status.success');
    const name = box && box.querySelector('bdi.file-name');
    return name ? name.textContent : '';
  };
  async function savePdf(kind) {
    const before = savedPdf();
    await target(`pdf-${kind}`, '#export-pdf');
    e2e.log(`pdf-${kind}`, await until(() => savedPdf() !== before && savedPdf()));
  }

  async function saveFile(kind, format, tag = `${kind}-${format}`) {
    const before = fileStatus();
    await target(`${format}-${kind}`, `#export-${format}`);
    // The status box is drawn anew at each step of the save, and between two draws there may be none: each
    // test reads the box once.
    const waiting = await until(() => { const box = fileStatus(); return box && box !== before && box.classList.contains('info') && box; });
    e2e.log(`dialog-${tag}`, { proposed: waiting.querySelector('bdi').textContent });
    const ended = await until(() => { const box = fileStatus(); return box && !box.classList.contains('info') && box; });
    // The page asks for the exported files again after the notice that ended the save; with that list the
    // screen names the file it finds new there.
    if (ended.classList.contains('success')) {
      const notice = e2e.replies.map((r) => r.name).lastIndexOf('receiveNativePDFStatus');
      await e2e.reply('receiveExportedFiles', null, notice + 1);
      await sleep(0);
    }
    const named = $('#file-saved-name bdi');
    const written = $('#file-written bdi');
    const box = await until(fileStatus);
    e2e.log(`saved-${tag}`, {
      level: box.classList.contains('success') ? 'success' : 'error',
      message: box.firstChild ? box.firstChild.textContent : '',
      savedName: named ? named.textContent : '',
      written: written ? written.textContent : '',
    });
  }

  (async function () {
    await enterDay();
    const kinds = $$('#report-kinds input[name=report-kind]').map((input) => input.value);
    e2e.log('kinds', kinds);
    for (const kind of kinds) {
      const tile = `#report-kinds label.kind-tile:has(input[value="${kind}"])`;
      await target('kind-' + kind, tile);
      await until(() => $(`${tile} input`).checked);
      chooseFor(kind);
      await savePdf(kind);
      for (const format of ['xlsx', 'csv']) await saveFile(kind, format);
    }
    // The individual report of another person, as a CSV.
    const individual = '#report-kinds label.kind-tile:has(input[value="individual"])';
    await target('kind-second', individual);
    await until(() => $(`${individual} input`).checked);
    chooseFor('individual', 'second', 2);
    await saveFile('second', 'csv', 'second');
    // The daily report's workbook once more, under the name it took before.
    const daily = '#report-kinds label.kind-tile:has(input[value="daily"])';
    await target('kind-again', daily);
    await until(() => $(`${daily} input`).checked);
    await saveFile('again', 'xlsx', 'again');
    // A CSV file under a name typed without its extension.
    await saveFile('typed', 'csv', 'typed');
    await sleep(1500); // the harness's screenshot of the last answer
    await target('nav-exports', '#nav-exports');
    const rows = await until(() => {
      const list = $$('#exported-files tbody tr');
      return list.length >= 3 * kinds.length && list;
    });
    e2e.log('exported-files', rows.map((tr) => tr.dataset.name));
  })().catch((error) => e2e.fail(error.message));
})();
