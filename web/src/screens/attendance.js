// الحضور اليومي: one row per employee for the chosen day. Each edit is stored at once (one record) and only
// its row is redrawn, so typing through the grid stays immediate. A row whose departure comes before its
// arrival is held instead, saying beneath it what of it is stored and what is not, and stored once its times
// agree (rowEdit). Of a held row only the fields typed into it are kept, in `app.ui.heldRows` while the page
// is open, and laid over the stored record as it is each time the row is drawn or stored: another day or
// screen and back, the row is held with its reason over whatever the day holds by then. «—» in a row's status
// empties it, and a row that holds a time or a note is emptied only when the person answers «نعم» to the
// question (removalQuestion).

import { h, add, clear, fill, field, longText, ltr, richText, select } from '../ui/dom.js';
import {
  departureBeforeArrival, formatIntervals, isNoTime, isTime, newRecord, normalizeTime, rowEdit, scheduleError, scheduleFor, shownRow,
} from '../state/attendance.js';
import { putDaySchedule, putRecords, recordOf } from '../state/store.js';
import { COUNTED_PERMISSION_TYPES, recordKey, sameValue } from '../state/model.js';
import { counted } from '../state/counts.js';
import { TIME_LABELS, isolate, personName, plainValue, statusName } from '../state/labels.js';
import {
  countOf, isAbsence, isAttendedDay, isCountedPermission, isLateDay, isLeaveDay, isRemoteDay, lateMinutesOf, lateMinutesUnknown,
  uncountedPermissions,
} from '../state/figures.js';
import { uncountedPermissionLabel } from '../state/labels.js';
import {
  LATE_HINT, LEAVE_LABELS, PERMISSION_LABELS, REMOTE_LABELS, STATUS_LABELS, addDays, options, today,
} from '../ui/format.js';
import { dayField } from '../ui/dayField.js';
import { weekday } from '../reports/calendar.js';

export const title = 'الحضور اليومي';

// The permission kinds offered for a record: those the reports count, and a stored kind of another sort
// kept as it is (an empty or missing one as ''), named as the counter line counts it and marked as left out
// of the permission sheet.
export function permissionOptions(stored) {
  const offered = COUNTED_PERMISSION_TYPES.map((kind) => [kind, PERMISSION_LABELS[kind]]);
  if (COUNTED_PERMISSION_TYPES.includes(stored)) return offered;
  return [...offered, [stored ?? '', uncountedPermissionLabel(stored)]];
}

// The counter line above the grid, as [label, number]: the day's figures by the definitions that the day's
// report cards count by, then each permission kind that the reports do not count, apart, under the name the
// grid gives it.
export function dayCounters(records, schedule) {
  const counted = [
    ['الحضور', isAttendedDay], ['التأخير', (r) => isLateDay(r, schedule)], ['الغياب', isAbsence],
    ['الاستئذان', isCountedPermission], ['الإجازات', isLeaveDay], ['الحضور عن بُعد', isRemoteDay],
  ].map(([label, test]) => [label, countOf(records, test)]);
  return [...counted, ...uncountedPermissions(records).map(([kind, n]) => [uncountedPermissionLabel(kind), n])];
}

// The employees the grid shows a row for on `date`, in the staff list's order: those on the staff and the
// former ones with a record that day, as the day's reports list them.
export function gridEmployees(store, date) {
  return store.state.employees.filter((e) => e.active !== false || recordOf(store, e.id, date));
}

// The counter line of the rows the grid shows on `date`: dayCounters over their stored records (a record of
// anyone the grid does not show counts in none), then «بلا تسجيل», the rows shown without a stored record.
export function gridCounters(store, date) {
  const records = gridEmployees(store, date).map((e) => recordOf(store, e.id, date));
  const stored = records.filter(Boolean);
  return [...dayCounters(stored, scheduleFor(store.state, date)), ['بلا تسجيل', records.length - stored.length]];
}

// What of a held row is not stored: each field the person typed (`typed`) whose value in the row (`record`)
// differs from the stored record's, and the status the row shows when it is not the stored one; the fields
// of the details are named together.
function unstored(record, stored, typed) {
  const typedAny = (...keys) => keys.some((key) => Object.hasOwn(typed, key));
  const parts = [];
  for (const key of ['arrival', 'departure']) {
    if (typedAny(key) && record[key] !== stored[key]) parts.push(record[key] ? `${TIME_LABELS[key]} ${isolate(record[key])}` : `حذف ${TIME_LABELS[key]}`);
  }
  // The status the row shows is named whenever it is not the stored one, typed or set by a typed arrival.
  if (record.status !== stored.status) parts.push(`الحالة ${statusName(record.status, STATUS_LABELS)}`);
  if (typedAny('permissionType', 'intervals', 'leaveType', 'remote') &&
    ['permission', 'leaveType', 'remote'].some((key) => !sameValue(record[key], stored[key]))) parts.push('التفاصيل');
  if (typedAny('note') && (record.note || '') !== (stored.note || '')) parts.push('الملاحظة');
  return parts;
}

// The stored record as the figures count it: its status (named as the load's notice names a status it kept),
// its times and its late minutes.
function storedParts(stored, schedule) {
  const times = ['arrival', 'departure'].filter((key) => isTime(stored[key])).map((key) => `${TIME_LABELS[key]} ${isolate(stored[key])}`);
  const late = lateMinutesOf(stored, schedule);
  return [`${statusName(stored.status, STATUS_LABELS)}${times.length ? '' : ' بلا وقت'}`, ...times,
    ...(late > 0 ? [`تأخير ${counted(late, 'minute')}`] : [])];
}

// The reason beneath a row whose departure comes before its arrival, with both times in left-to-right
// isolates, and what of the row is stored and what is not: `row` holds the stored record (or null) and the
// typed fields not stored (or null), as rowEdit takes them, and the row is read as shownRow shows it. '' for
// a row whose times agree.
export function heldRowNote(row, employeeId, date, schedule) {
  const { record, typed } = shownRow(row, employeeId, date, schedule);
  const times = departureBeforeArrival(record);
  if (!times) return '';
  const { stored } = row;
  const lead = `الانصراف ${isolate(times.departure)} قبل الحضور ${isolate(times.arrival)} في هذا الصف`;
  if (!stored) return `${lead}، فلا يُحفظ شيء منه حتى يُصحَّح أحد الوقتين.`;
  const named = typed ? unstored(record, stored, typed) : [];
  if (!named.length) return `${lead} كما هو محفوظ، فلا يُحفظ تعديل عليه حتى يُصحَّح أحد الوقتين.`;
  return `${lead}، فلا يُحفظ ما كُتب فيه حتى يُصحَّح أحد الوقتين. لم يُحفظ: ${named.join('، ')}. ` +
    `المحفوظ: ${storedParts(stored, schedule).join('، ')}.`;
}

// What a row holds that a person typed, beyond its status, as a sentence names each: its times (a stored
// value of another kind as written), its permission's intervals and its note.
function typedParts(record) {
  const times = ['arrival', 'departure'].filter((key) => !isNoTime(record[key])).map((key) => `${TIME_LABELS[key]} ${isolate(plainValue(record[key]))}`);
  const intervals = formatIntervals(record.permission?.intervals);
  return [...times, ...(intervals ? [`فترات الاستئذان ${isolate(intervals)}`] : []), ...(plainValue(record.note) ? ['الملاحظة'] : [])];
}

// The question asked before «—» in a row's status empties it, or '' when nothing is asked: `row` holds the
// stored record (or null) and the typed fields not stored, as rowEdit takes them. A row that holds a time or
// a note (stored, or typed and held) is emptied only when the person says so, the question naming what goes;
// its default answer is «لا», so that a stray key on a status list takes nothing typed.
export function removalQuestion(row, employee, date, schedule) {
  const { record } = shownRow(row, employee.id, date, schedule);
  const parts = record ? typedParts(record) : [];
  if (!parts.length) return '';
  const day = `${weekday(date)} ${isolate(date)}`;
  const name = personName(employee);
  return row.stored ? `حذف تسجيل «${name}» ليوم ${day} بما في صفه: ${parts.join('، ')}؟`
    : `حذف ما كُتب في صف «${name}» ليوم ${day}: ${parts.join('، ')}؟`;
}

// The records "mark all present" adds on `date`: «حاضر» for each employee on the staff whose row has no stored
// record. A held row without one is such a row: what was typed into it stays held, laid over the record added.
export function markAllRecords(store, date) {
  return store.state.employees.filter((e) => e.active !== false && !recordOf(store, e.id, date)).map((e) => newRecord(e.id, date));
}

// What "mark all present" did: the empty rows it filled and the rows with a record that it left as they were.
export function markAllNote(filled, kept) {
  return `تحضير الجميع: سُجّل «حاضر» في الصفوف الفارغة: ${filled}، وبقيت الصفوف المسجّلة من قبل كما هي: ${kept}.`;
}

// Why a time box of the grid takes no time: a day of absence or leave has none.
const NO_TIME = 'لا يُسجَّل وقت لغائب أو مجاز؛ غيّر الحالة أولًا.';

// Why the note box of an empty row takes nothing yet.
const NO_NOTE = 'اختر الحالة أو اكتب وقت الحضور أولًا.';

// Why a late day shows no minutes: it was recorded late without an arrival time (none, or a text of spaces,
// which its box shows empty), or with an arrival that the time box shows but that is no time.
const UNKNOWN_LATE = 'سُجّل متأخرًا دون وقت حضور، فدقائق التأخير غير معروفة؛ اكتب وقت الحضور لتُحسب.';
const UNREADABLE_LATE = 'سُجّل متأخرًا ووقت حضوره المحفوظ لا يُقرأ، فدقائق التأخير غير معروفة؛ صحّح وقت الحضور لتُحسب.';

// The late cell of a record, as {text, late, title}: the minutes of a late day (`late`: a day the counters
// count late, isLateDay), "—" where they are unknown, '' on time. A record stored «متأخر» that is no late day
// (its arrival not after the assembly of the day's schedule as it is now) shows "0", and its title says why
// it counts no lateness, so that the row says what the counter line counts.
export function lateShown(record, schedule) {
  if (lateMinutesUnknown(record)) return { text: '—', late: true, title: isNoTime(record.arrival) ? UNKNOWN_LATE : UNREADABLE_LATE };
  const late = record ? lateMinutesOf(record, schedule) : 0;
  if (late > 0) return { text: String(late), late: true, title: '' };
  if (record?.status !== 'late') return { text: '', late: false, title: '' };
  const title = isTime(schedule.assembly)
    ? `سُجّل «متأخر» والحضور ${isolate(record.arrival)} لا يتأخر عن الطابور ${isolate(schedule.assembly)}، فلا يُعدّ يوم تأخير.`
    : 'سُجّل «متأخر» ووقت الطابور في جدول هذا اليوم لا يُقرأ، فلا يُعدّ يوم تأخير.';
  return { text: '0', late: false, title };
}

function lateCell(record, schedule) {
  const { text, late, title } = lateShown(record, schedule);
  return h('td', { class: 'late' + (late ? ' is-late' : ''), title: title || null }, text ? ltr(text) : '');
}

// The store changes that the grid shows.
const GRID_CHANGES = new Set(['employees', 'records', 'dailySchedules', 'all']);


export function mount(root, app) {
  let date = app.ui.attendanceDate || today();
  let ownEdit = false;
  // Rows held while their departure comes before their arrival: record key → the fields typed into the row
  // and not stored (rowEdit's `typed`). Kept in the page's own state, so that a row held on another day or
  // before another screen is still held there.
  const held = app.ui.heldRows;
  const dateBox = h('span', { class: 'date-box' });
  const markNote = h('span', { class: 'mark-note', id: 'mark-all-note', role: 'status' });
  const head = h('div', { class: 'toolbar' },
    h('span', { class: 'date-nav' },
      h('button', { onclick: () => setDate(addDays(date, -1)), title: 'اليوم السابق' }, '→'),
      dateBox,
      h('button', { onclick: () => setDate(addDays(date, 1)), title: 'اليوم التالي' }, '←')),
    h('span', { class: 'spacer' }),
    markNote,
    h('button', { class: 'primary', id: 'mark-all-present', onclick: markAllPresent }, 'تحضير الجميع'));
  const scheduleBox = h('div', { class: 'card schedule' });
  const summary = h('p', { class: 'muted', id: 'day-summary' });
  const body = h('tbody');
  // Every column has its width from the columns themselves (release-styles.css), never from what a row
  // shows: a row that shows its permission's details leaves the time boxes where the pointer found them.
  const table = h('table', { class: 'grid attendance' },
    h('colgroup', {}, ['num', 'name', 'status', 'detail', 'arrival', 'departure', 'late', 'note'].map((c) => h('col', { class: 'col-' + c }))),
    h('thead', {}, h('tr', {}, ['#', 'الموظف', 'الحالة', 'التفاصيل', 'الحضور', 'الانصراف', 'التأخير (دقيقة)', 'ملاحظة'].map((t) => h('th', {}, t)))),
    body);
  root.append(head, scheduleBox, summary, table);

  // Typing a day keeps its field (and the person's place in it); the arrows show the new day in a new one.
  function setDate(next, typed = false) {
    date = next;
    if (!typed) drawDateField();
    app.ui.attendanceDate = date;
    markNote.textContent = '';
    draw();
  }

  function drawDateField() {
    fill(dateBox, dayField('التاريخ', { id: 'attendance-date', value: date, onDay: (day) => { if (day !== date) setDate(day, true); } }));
  }

  function employees() {
    return gridEmployees(app.store, date);
  }

  function store(records, removeKeys = []) {
    ownEdit = true;
    try { putRecords(app.store, records, removeKeys); } finally { ownEdit = false; }
  }

  function markAllPresent() {
    const shown = employees();
    const added = markAllRecords(app.store, date);
    if (added.length) store(added);
    draw();
    markNote.textContent = markAllNote(added.length, shown.length - added.length);
  }

  function drawSchedule() {
    clear(scheduleBox);
    const own = app.store.state.dailySchedules[date];
    const s = scheduleFor(app.store.state, date);
    const inputs = {};
    for (const key of ['assembly', 'start', 'end']) inputs[key] = h('input', { class: 'time', dir: 'ltr', value: s[key], name: 'day-' + key });
    const error = h('span', { class: 'error' });
    add(scheduleBox, 
      h('strong', {}, own ? 'جدول خاص بهذا اليوم' : 'الجدول الافتراضي'),
      field('الطابور', inputs.assembly, LATE_HINT), field('بداية الدوام', inputs.start), field('نهاية الدوام', inputs.end),
      h('button', { onclick: () => {
        const next = {};
        for (const key of Object.keys(inputs)) next[key] = normalizeTime(inputs[key].value) || '';
        const reason = scheduleError(next);
        if (reason) { error.textContent = reason; return; }
        applySchedule(next);
      } }, 'اعتماد جدول لهذا اليوم'),
      own ? h('button', { onclick: () => applySchedule(null) }, 'العودة للجدول الافتراضي') : null,
      error);
  }

  // The day's records follow the new schedule in the same change (putDaySchedule).
  function applySchedule(schedule) {
    putDaySchedule(app.store, date, schedule);
    draw();
  }

  function detailCell(record, onEdit) {
    if (!record) return [];
    if (record.status === 'permission') {
      const p = record.permission || { type: 'personal', intervals: [] };
      return [
        select(permissionOptions(p.type), p.type ?? '', { name: 'permissionType', onchange: (ev) => onEdit('permissionType', ev.target.value, ev.target) }),
        h('input', { name: 'intervals', class: 'intervals', dir: 'ltr', placeholder: '08:00-09:30', value: formatIntervals(p.intervals), onchange: (ev) => onEdit('intervals', ev.target.value, ev.target) }),
      ];
    }
    if (record.status === 'leave') return select(options(LEAVE_LABELS), record.leaveType || 'annual', { name: 'leaveType', onchange: (ev) => onEdit('leaveType', ev.target.value, ev.target) });
    if (record.status === 'remote') return select(options(REMOTE_LABELS), record.remote || 'awaiting', { name: 'remote', onchange: (ev) => onEdit('remote', ev.target.value, ev.target) });
    return [];
  }

  // An arrival or departure box. A row without a record takes a time too: the edit gives it the status
  // that the time implies. A day of absence or leave takes none, and its box is disabled and says why. The
  // boxes of a row whose times disagree are marked, with the reason (`refusal`) as their tooltip.
  function timeBox(record, key, onEdit, refusal) {
    const closed = Boolean(record) && (record.status === 'absent' || record.status === 'leave');
    return h('input', {
      class: 'time' + (refusal ? ' invalid' : ''), name: key, 'data-col': key, dir: 'ltr', inputmode: 'numeric', autocomplete: 'off',
      value: record ? plainValue(record[key]) : '', disabled: closed, title: closed ? NO_TIME : refusal || null,
      onchange: (ev) => onEdit(key, ev.target.value, ev.target),
    });
  }

  // The row of an employee on the day shown, as rowEdit takes it: its stored record and the fields typed
  // into it and not stored, those of a row no longer held let go (shownRow), with their notice.
  function rowOf(employee) {
    const key = recordKey(employee.id, date);
    const stored = recordOf(app.store, employee.id, date);
    const row = { stored, typed: held.get(key) || null };
    if (row.typed && !shownRow(row, employee.id, date, scheduleFor(app.store.state, date)).typed) {
      held.delete(key);
      app.dismiss('held:' + key);
      return { stored, typed: null };
    }
    return row;
  }

  // An employee's row, and beneath it, while its departure comes before its arrival (as typed here or as
  // stored), the reason that nothing of it is stored. Returns the rows to put in the grid.
  function row(employee, index) {
    const tr = h('tr', { dataset: { employee: employee.id } });
    let reasonRow = null;
    const redraw = () => {
      const schedule = scheduleFor(app.store.state, date);
      const { stored, typed } = rowOf(employee);
      const { record } = shownRow({ stored, typed }, employee.id, date, schedule);
      const refusal = heldRowNote({ stored, typed }, employee.id, date, schedule);
      // A notice of the held row still shown says what the reason beneath it says now.
      const noticeKey = 'held:' + recordKey(employee.id, date);
      if (typed && app.ui.notices.some((n) => n.key === noticeKey && n.message !== refusal)) app.notify(refusal, 'warn', { key: noticeKey });
      const onEdit = (fieldName, value, input) => edit(employee, fieldName, value, input, redraw);
      fill(tr, 
        h('td', { class: 'num' }, ltr(String(index + 1))),
        h('td', { class: 'name' }, longText(personName(employee))),
        h('td', {}, select([['', '—'], ...options(STATUS_LABELS)], record ? record.status : '', { name: 'status', 'data-col': 'status', onchange: (ev) => onEdit('status', ev.target.value, ev.target) })),
        h('td', { class: 'detail', 'data-col': 'detail' }, detailCell(record, onEdit)),
        ['arrival', 'departure'].map((key) => h('td', {}, timeBox(record, key, onEdit, refusal))),
        // A held row counts no lateness until it is stored.
        lateCell(typed ? null : record, schedule),
        h('td', {}, h('input', { class: 'note', name: 'note', 'data-col': 'note', value: record ? plainValue(record.note) : '', disabled: !record, title: record ? (plainValue(record.note) || null) : NO_NOTE, onchange: (ev) => onEdit('note', ev.target.value, ev.target) })));
      if (refusal) {
        reasonRow = reasonRow || h('tr', { class: 'row-refusal', dataset: { refusalOf: employee.id } });
        fill(reasonRow, h('td', { colspan: 8, class: 'error', role: 'alert' }, richText(refusal)));
        if (tr.parentNode) tr.after(reasonRow);
      } else if (reasonRow) {
        reasonRow.remove();
        reasonRow = null;
      }
    };
    redraw();
    return reasonRow ? [tr, reasonRow] : [tr];
  }

  function edit(employee, fieldName, value, input, refill) {
    const key = recordKey(employee.id, date);
    try {
      const schedule = scheduleFor(app.store.state, date);
      const row = rowOf(employee);
      // Answered «لا», nothing changes and the row shows its status again.
      const question = fieldName === 'status' && value === '' ? removalQuestion(row, employee, date, schedule) : '';
      if (question && !app.confirm(question)) return redrawRow(employee, input, refill);
      const outcome = rowEdit(row, employee.id, date, fieldName, value, schedule);
      if (outcome.typed) held.set(key, outcome.typed); else held.delete(key);
      if (outcome.remove) store([], [key]);
      else if (outcome.put) store([outcome.put]);
      // Told as a notice too, which each edit of the held row brings up to date and its mending takes away.
      if (outcome.typed) app.notify(heldRowNote({ stored: row.stored, typed: outcome.typed }, employee.id, date, schedule), 'warn', { key: 'held:' + key });
      else if (row.typed) app.dismiss('held:' + key);
    } catch (error) {
      input.classList.add('invalid');
      input.title = error.message;
      app.notify(error.message, 'warn');
      return;
    }
    redrawRow(employee, input, refill);
  }

  // Redraws the row of `input` but keeps the person's place: focus returns to the same column of this row.
  function redrawRow(employee, input, refill) {
    const focused = document.activeElement && document.activeElement.closest && document.activeElement.closest('tr') === input.closest('tr')
      ? document.activeElement.name : null;
    refill();
    const tr = input.closest('tr') || body.querySelector(`tr[data-employee="${CSS.escape(employee.id)}"]`);
    if (focused && tr) { const again = tr.querySelector(`[name="${focused}"]`); if (again) again.focus(); }
    drawSummary();
  }

  // Where a control of the grid stands: row, cell and its order in the cell, compared in reading order.
  function placeOf(control) {
    const td = control.closest('td');
    return [td.parentElement.sectionRowIndex, td.cellIndex, [...td.querySelectorAll('input, select')].indexOf(control)];
  }
  const before = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
  const enabledControls = () => [...body.querySelectorAll('input, select')].filter((c) => !c.disabled);

  // The keys that leave a control: Tab and Shift+Tab move to the next or previous control of the grid, Enter
  // to the same column of the next row (Shift+Enter the row before). Leaving first commits the typed value
  // (its change stores the record and redraws the row, replacing the row's controls), and the control to
  // go to is then found in the redrawn grid by its place: the browser's own move would start from a control
  // that is no longer there, and the next keys would be lost.
  table.addEventListener('keydown', (ev) => {
    const control = ev.target;
    if ((ev.key !== 'Enter' && ev.key !== 'Tab') || !(control instanceof HTMLElement) || !control.name || !body.contains(control)) return;
    const place = placeOf(control);
    const back = ev.shiftKey;
    const pick = ev.key === 'Tab'
      ? (list) => (back ? list.filter((c) => before(placeOf(c), place) < 0).pop() : list.find((c) => before(placeOf(c), place) > 0))
      : (list) => {
        const rows = list.filter((c) => c.name === control.name && (back ? placeOf(c)[0] < place[0] : placeOf(c)[0] > place[0]));
        return back ? rows.pop() : rows[0];
      };
    // Tab from the grid's last control (or Shift+Tab from its first) leaves the grid as the browser does.
    if (ev.key === 'Tab' && !pick(enabledControls())) return;
    ev.preventDefault();
    control.blur();
    const next = pick(enabledControls());
    if (next) { next.focus(); if (next.select) next.select(); }
  });

  // The day's counters (gridCounters).
  function drawSummary() {
    const s = scheduleFor(app.store.state, date);
    fill(summary, 'الطابور ', ltr(s.assembly), ' • بداية الدوام ', ltr(s.start), ' • نهاية الدوام ', ltr(s.end), ' — ',
      gridCounters(app.store, date).map(([label, n], i) => [i ? '  ' : '', label + ': ', ltr(String(n))]));
  }

  function draw() {
    drawSchedule();
    drawSummary();
    clear(body);
    const list = employees();
    if (!list.length) body.append(h('tr', {}, h('td', { colspan: 8, class: 'empty' }, 'أضف الموظفين أولًا من شاشة «الموظفون».')));
    list.forEach((e, i) => body.append(...drawnRow(e, i)));
  }

  // A row that cannot be drawn (a stored value that none of its cells can show) says so in its place, and
  // never keeps the rows after it from being drawn.
  function drawnRow(employee, index) {
    try {
      return row(employee, index);
    } catch (error) {
      return [h('tr', { dataset: { employee: employee.id } },
        h('td', { class: 'num' }, ltr(String(index + 1))),
        h('td', { class: 'name' }, longText(personName(employee))),
        h('td', { colspan: 6, class: 'error', role: 'alert' }, 'تعذّر عرض هذا الصف: ' + error.message))];
    }
  }

  drawDateField();
  draw();
  // Only changes of the grid's own data redraw it: a redraw replaces the rows, and with them the focus and
  // any text a person is typing, so save replies and notices must not cause one.
  return { update: (what) => { if (!ownEdit && GRID_CHANGES.has(what)) draw(); } };
}
