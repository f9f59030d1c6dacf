// الحضور اليومي: one row per employee for the chosen day. Each edit is stored at once (one record) and only
// its row is redrawn, so typing through the grid stays immediate.

import { h, add, clear, fill, field, longText, ltr, select } from '../ui/dom.js';
import { editRecord, formatIntervals, newRecord, normalizeTime, scheduleError, scheduleFor } from '../state/attendance.js';
import { putDaySchedule, putRecords, recordOf } from '../state/store.js';
import { COUNTED_PERMISSION_TYPES, recordKey } from '../state/model.js';
import {
  countOf, isAbsence, isAttendedDay, isLeaveDay, isRemoteDay, lateMinutesOf, permissionOf,
} from '../state/figures.js';
import {
  LATE_HINT, LEAVE_LABELS, PERMISSION_LABELS, REMOTE_LABELS, STATUS_LABELS, addDays, options, today, weekday,
} from '../ui/format.js';

export const title = 'الحضور اليومي';

// The permission kinds offered for a record: those the reports count, and a stored kind of another sort
// kept as it is under its own name, marked as left out of the permission sheet.
function permissionOptions(stored) {
  const offered = COUNTED_PERMISSION_TYPES.map((kind) => [kind, PERMISSION_LABELS[kind]]);
  if (!stored || COUNTED_PERMISSION_TYPES.includes(stored)) return offered;
  return [...offered, [stored, (PERMISSION_LABELS[stored] ?? stored) + ' (لا يُحتسب في كشف الاستئذانات)']];
}

// The store changes that the grid shows.
const GRID_CHANGES = new Set(['employees', 'records', 'dailySchedules', 'all']);


export function mount(root, app) {
  let date = app.ui.attendanceDate || today();
  let ownEdit = false;
  const dateInput = h('input', { type: 'date', dir: 'ltr', id: 'attendance-date', value: date, onchange: () => { if (/^\d{4}-\d{2}-\d{2}$/.test(dateInput.value)) setDate(dateInput.value); } });
  const head = h('div', { class: 'toolbar' },
    h('button', { onclick: () => setDate(addDays(date, -1)), title: 'اليوم السابق' }, '→'),
    field('التاريخ', dateInput),
    h('button', { onclick: () => setDate(addDays(date, 1)), title: 'اليوم التالي' }, '←'),
    h('span', { class: 'day-name', id: 'day-name' }),
    h('span', { class: 'spacer' }),
    h('button', { class: 'primary', id: 'mark-all-present', onclick: markAllPresent }, 'تحضير الجميع'));
  const scheduleBox = h('div', { class: 'card schedule' });
  const summary = h('p', { class: 'muted', id: 'day-summary' });
  const body = h('tbody');
  const table = h('table', { class: 'grid attendance' },
    h('thead', {}, h('tr', {}, ['#', 'الموظف', 'الحالة', 'التفاصيل', 'الحضور', 'الانصراف', 'التأخير (دقيقة)', 'ملاحظة'].map((t) => h('th', {}, t)))),
    body);
  root.append(head, scheduleBox, summary, table);

  function setDate(next) {
    date = next;
    app.ui.attendanceDate = date;
    dateInput.value = date;
    draw();
  }

  function employees() {
    return app.store.state.employees.filter((e) => e.active !== false || recordOf(app.store, e.id, date));
  }

  function store(records, removeKeys = []) {
    ownEdit = true;
    try { putRecords(app.store, records, removeKeys); } finally { ownEdit = false; }
  }

  function markAllPresent() {
    const added = employees().filter((e) => e.active !== false && !recordOf(app.store, e.id, date)).map((e) => newRecord(e.id, date));
    if (added.length) store(added);
    draw();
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
        select(permissionOptions(p.type), p.type, { name: 'permissionType', onchange: (ev) => onEdit('permissionType', ev.target.value, ev.target) }),
        h('input', { name: 'intervals', class: 'intervals', dir: 'ltr', placeholder: '08:00-09:30', value: formatIntervals(p.intervals), onchange: (ev) => onEdit('intervals', ev.target.value, ev.target) }),
      ];
    }
    if (record.status === 'leave') return select(options(LEAVE_LABELS), record.leaveType || 'annual', { name: 'leaveType', onchange: (ev) => onEdit('leaveType', ev.target.value, ev.target) });
    if (record.status === 'remote') return select(options(REMOTE_LABELS), record.remote || 'awaiting', { name: 'remote', onchange: (ev) => onEdit('remote', ev.target.value, ev.target) });
    return [];
  }

  function row(employee, index) {
    const tr = h('tr', { dataset: { employee: employee.id } });
    const redraw = () => {
      const record = recordOf(app.store, employee.id, date);
      const late = record ? lateMinutesOf(record, scheduleFor(app.store.state, date)) : 0;
      const onEdit = (fieldName, value, input) => edit(employee, fieldName, value, input, redraw);
      fill(tr, 
        h('td', { class: 'num' }, ltr(String(index + 1))),
        h('td', { class: 'name' }, longText(employee.name || employee.id)),
        h('td', {}, select([['', '—'], ...options(STATUS_LABELS)], record ? record.status : '', { name: 'status', 'data-col': 'status', onchange: (ev) => onEdit('status', ev.target.value, ev.target) })),
        h('td', { class: 'detail', 'data-col': 'detail' }, detailCell(record, onEdit)),
        h('td', {}, h('input', { class: 'time', name: 'arrival', 'data-col': 'arrival', dir: 'ltr', inputmode: 'numeric', value: record && record.arrival || '', disabled: !record || record.status === 'absent' || record.status === 'leave', onchange: (ev) => onEdit('arrival', ev.target.value, ev.target) })),
        h('td', {}, h('input', { class: 'time', name: 'departure', 'data-col': 'departure', dir: 'ltr', inputmode: 'numeric', value: record && record.departure || '', disabled: !record || record.status === 'absent' || record.status === 'leave', onchange: (ev) => onEdit('departure', ev.target.value, ev.target) })),
        h('td', { class: 'late' + (late > 0 ? ' is-late' : '') }, late > 0 ? ltr(String(late)) : ''),
        h('td', {}, h('input', { class: 'note', name: 'note', 'data-col': 'note', value: record && record.note || '', title: record && record.note || null, disabled: !record, onchange: (ev) => onEdit('note', ev.target.value, ev.target) })));
    };
    redraw();
    return tr;
  }

  function edit(employee, fieldName, value, input, refill) {
    const current = recordOf(app.store, employee.id, date);
    if (fieldName === 'status' && value === '') {
      if (current) store([], [recordKey(employee.id, date)]);
    } else {
      try {
        const base = current || newRecord(employee.id, date, fieldName === 'status' ? value : 'present');
        store([editRecord(base, fieldName, value, scheduleFor(app.store.state, date))]);
      } catch (error) {
        input.classList.add('invalid');
        input.title = error.message;
        app.notify(error.message, 'warn');
        return;
      }
    }
    // Redraw the row but keep the person's place: focus returns to the same column of this row.
    const focused = document.activeElement && document.activeElement.closest && document.activeElement.closest('tr') === input.closest('tr')
      ? document.activeElement.name : null;
    refill();
    const tr = input.closest('tr') || body.querySelector(`tr[data-employee="${CSS.escape(employee.id)}"]`);
    if (focused && tr) { const again = tr.querySelector(`[name="${focused}"]`); if (again) again.focus(); }
    drawSummary();
  }

  // Enter moves to the same column of the next row, Shift+Enter to the one before.
  table.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' || !(ev.target instanceof HTMLElement) || !ev.target.name) return;
    ev.preventDefault();
    const name = ev.target.name;
    ev.target.dispatchEvent(new Event('change', { bubbles: true }));
    let tr = ev.target.closest('tr');
    for (;;) {
      tr = ev.shiftKey ? tr && tr.previousElementSibling : tr && tr.nextElementSibling;
      if (!tr) return;
      const next = tr.querySelector(`[name="${name}"]:not([disabled])`);
      if (next) { next.focus(); if (next.select) next.select(); return; }
    }
  });

  // The day's counters, by the same definitions as the day's report cards.
  function drawSummary() {
    const day = app.store.recordsByDate.get(date);
    const records = day ? [...day.values()] : [];
    const s = scheduleFor(app.store.state, date);
    const counters = [
      ['الحضور', isAttendedDay], ['التأخير', (r) => lateMinutesOf(r, s) > 0], ['الغياب', isAbsence],
      ['الاستئذان', (r) => permissionOf(r) !== null], ['الإجازات', isLeaveDay], ['الحضور عن بُعد', isRemoteDay],
    ];
    fill(summary, 'الطابور ', ltr(s.assembly), ' • بداية الدوام ', ltr(s.start), ' • نهاية الدوام ', ltr(s.end), ' — ',
      counters.map(([label, test]) => [label + ': ', ltr(String(countOf(records, test))), '  ']),
      'بلا تسجيل: ', ltr(String(employees().length - records.length)));
  }

  function draw() {
    root.querySelector('#day-name').textContent = weekday(date);
    drawSchedule();
    drawSummary();
    clear(body);
    const list = employees();
    if (!list.length) body.append(h('tr', {}, h('td', { colspan: 8, class: 'empty' }, 'أضف الموظفين أولًا من شاشة «الموظفون».')));
    list.forEach((e, i) => body.append(row(e, i)));
  }

  draw();
  // Only changes of the grid's own data redraw it: a redraw replaces the rows, and with them the focus and
  // any text a person is typing, so save replies and notices must not cause one.
  return { update: (what) => { if (!ownEdit && GRID_CHANGES.has(what)) draw(); } };
}
