// Entering data as a new officer does, with the keyboard: a civil number and a time in Arabic-Indic digits,
// "save and add another" with the typing going on in the new form's name, a time typed into a row without a
// record and Tab on into the departure, "mark all present" saying what it did, a departure typed before the
// arrival held until mended (through another day and another screen), and a month and a day chosen for the
// monthly report. Driven through input.js; the harness types and checks the database.
(function () {
  'use strict';
  const e2e = window.__e2e;
  const { $, $$, until, target, ready, staffNames } = window.__e2eInput;
  const row = (n, what) => `#screen table.attendance tbody tr:nth-child(${n}) [name=${what}]`;
  const dayRows = () => $$('#screen table.attendance tbody tr[data-employee]').map((tr) => ({
    status: tr.querySelector('select[name=status]').value,
    arrival: tr.querySelector('input[name=arrival]').value,
    departure: tr.querySelector('input[name=departure]').value,
    late: tr.querySelector('.late').textContent,
    arrivalDisabled: tr.querySelector('input[name=arrival]').disabled,
  }));

  (async function () {
    await ready();
    e2e.log('ready', true);
    await target('nav-staff', '#nav-staff');
    await target('add-1', '#add-employee');
    await target('name-1', '#employee-form input[name=name]');
    await target('again', '#save-add-another');
    // The form stays open, empty, with the name focused and the one saved named.
    const saved = await until(() => $('#employee-saved'));
    e2e.log('again', { saved: saved.textContent, focus: document.activeElement.name, name: $('#employee-form input[name=name]').value, staff: staffNames() });
    await until(() => !$('#employee-form') && staffNames().length === 2);
    e2e.log('staff', staffNames());

    await target('nav-attendance', '#nav-attendance');
    e2e.log('empty-rows', await until(() => dayRows().length === 2 && dayRows()));
    await target('arrival-1', row(1, 'arrival'));
    await until(() => dayRows()[0].departure !== '' && document.activeElement && document.activeElement.name === 'note');
    e2e.log('day', dayRows());
    await target('mark-all', '#mark-all-present');
    e2e.log('marked', (await until(() => $('#mark-all-note').textContent && $('#mark-all-note'))).textContent);

    // A typo in the first row: arrival 14:00 before its departure, then departure 13:00 and a note: the row
    // is held with the reason beneath it, until the arrival is mended.
    const reason = () => $('#screen table.attendance tbody tr.row-refusal');
    const first = () => $('#screen table.attendance tbody tr[data-employee]');
    await target('arrival-typo', row(1, 'arrival'));
    await until(() => reason() && first().querySelector('[name=note]').value !== '' && document.activeElement?.closest('tr') !== first());
    const heldNotices = () => $$('#notices .notice').map((n) => n.textContent.replace(/×$/, '')).filter((t) => t.includes('قبل الحضور'));
    e2e.log('held', {
      reason: reason().textContent, beneath: first().nextElementSibling === reason(), row: dayRows()[0], notices: heldNotices(),
      note: first().querySelector('[name=note]').value,
      marked: ['arrival', 'departure'].every((k) => first().querySelector(`[name=${k}]`).classList.contains('invalid')),
    });
    await target('arrival-mend', row(1, 'arrival'));
    await until(() => !reason() && document.activeElement?.name === 'departure');
    e2e.log('mended', { ...dayRows()[0], notices: heldNotices() });

    // The second row (present, no time yet): arrival 14:00 is stored at once, late; departure 13:00 then
    // holds the row. The held row and its reason stay through another day and another screen.
    const second = () => $$('#screen table.attendance tbody tr[data-employee]')[1];
    const reason2 = () => (second()?.nextElementSibling?.classList.contains('row-refusal') ? second().nextElementSibling : null);
    const shownDay = () => $('#attendance-date').value;
    const heldRow = () => ({ day: shownDay(), reason: reason2() ? reason2().textContent : '', row: dayRows()[1] });
    await target('arrival-2', row(2, 'arrival'));
    await until(() => reason2() && document.activeElement?.closest('tr') === second() && document.activeElement.name === 'note');
    e2e.log('held-2', heldRow());
    const day = shownDay();
    await target('day-after', '#screen .date-nav button[title="اليوم التالي"]');
    await until(() => shownDay() !== day && dayRows().length === 2);
    e2e.log('next-day', heldRow());
    await target('day-before', '#screen .date-nav button[title="اليوم السابق"]');
    await until(() => shownDay() === day && dayRows().length === 2);
    e2e.log('day-again', heldRow());
    await target('staff-again', '#nav-staff');
    await until(() => !$('#screen table.attendance'));
    await target('attendance-again', '#nav-attendance');
    await until(() => dayRows().length === 2);
    e2e.log('screen-again', heldRow());
    await target('arrival-2-mend', row(2, 'arrival'));
    await until(() => !reason2() && document.activeElement?.closest('tr') === second() && document.activeElement.name === 'departure');
    e2e.log('mended-2', heldRow());

    await target('nav-reports', '#nav-reports');
    const tile = '#report-kinds label.kind-tile:has(input[value="monthly"])';
    await target('kind-monthly', tile);
    await until(() => $(`${tile} input`).checked && $('#report-choice .month-picker'));
    const monthBefore = $('#report-choice [name=month-name]').value;
    await target('month-before', '#report-choice [name=month-before]');
    await until(() => $('#report-choice [name=month-name]').value !== monthBefore);
    e2e.log('month', { name: $('#report-choice [name=month-name]').selectedOptions[0].textContent,
      from: $('#report-choice input[name=from]').value, to: $('#report-choice input[name=to]').value });
    await target('from', '#report-choice input[name=from]');
    await until(() => document.activeElement === $('#report-choice input[name=to]') && $('#report-choice input[name=from]').value === '11/12/2026');
    e2e.log('from', { value: $('#report-choice input[name=from]').value,
      note: $('#report-choice input[name=from]').closest('label').querySelector('.day-note').textContent,
      month: $('#report-choice [name=month-name]').selectedOptions[0].textContent });
  })().catch((error) => e2e.fail(error.message));
})();
