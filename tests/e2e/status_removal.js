// A stray Home on a focused status list of the daily grid: the list goes to «—», and a row that holds times
// and a note is asked about first (Return answers «لا»: the row shows its status again, its list still
// focused), then emptied when Home comes again and is answered «نعم»; a row of a status alone is emptied
// without a question. The harness reaches the lists with the grid's keys (Tab from the first row's note to the
// second row's status, Shift+Return back up the status column) and presses Home; each question the page
// asked is logged with its answer. Driven through input.js; the harness reads the database.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $$, until, target, ready } = window.__e2eInput;
  // The page's confirm is the window's, asked through the native dialog; the question and its answer are told.
  const asked = [];
  const confirmOfWindow = window.confirm;
  window.confirm = function (question) {
    const answer = confirmOfWindow.call(window, question);
    asked.push(answer);
    e2e.log('asked', { question: question, answer: answer });
    return answer;
  };
  const rows = () => $$('#screen table.attendance tbody tr[data-employee]');
  const cell = (n, what) => `#screen tr[data-employee="${CSS.escape(rows()[n - 1].dataset.employee)}"] [name=${what}]`;
  const status = (n) => rows()[n - 1].querySelector('[name=status]').value;
  const grid = () => rows().map((tr) => ['status', 'arrival', 'departure', 'note'].map((name) => tr.querySelector(`[name=${name}]`).value));
  // The control the keys go to: its name and the row it stands in.
  const focused = () => {
    const el = document.activeElement;
    return el && el.name ? [el.name, rows().indexOf(el.closest('tr')) + 1] : null;
  };

  (async function () {
    await ready();
    e2e.log('ready', true);
    await until(() => rows().length === 2);
    e2e.log('grid', grid());
    // Keys reach the page apart from the click: they are pressed once the click has focused the box.
    const note = await target('note-1', cell(1, 'note'));
    await until(() => document.activeElement === note);
    e2e.log('focused', focused());
    await until(() => asked.length === 1 && status(2) === 'late');
    e2e.log('declined', { grid: grid(), focused: focused() });
    await until(() => asked.length === 2 && status(2) === '');
    e2e.log('removed', { grid: grid(), focused: focused() });
    await until(() => status(1) === '');
    e2e.log('removed-1', { grid: grid(), asked: asked.length });
  })().catch((error) => e2e.fail(error.message));
})();
