// الإعدادات: the names that head every report, the default schedule and the three approval images.

import { h, add, clear, fill, field, readFileDataUrl } from '../ui/dom.js';
import * as bridge from '../bridge.js';
import { normalizeTime, scheduleError } from '../state/attendance.js';
import { putSettings } from '../state/store.js';
import { LATE_HINT } from '../ui/format.js';

export const title = 'الإعدادات';

const NAMES = [
  ['educationOffice', 'إدارة التعليم'],
  ['school', 'اسم المدرسة'],
  ['attendanceOfficer', 'مسؤول الحضور'],
  ['principal', 'مدير المدرسة'],
];
const APPROVALS = [['attendance', 'توقيع مسؤول الحضور'], ['stamp', 'ختم المدرسة'], ['manager', 'توقيع مدير المدرسة']];
const IMAGE_BYTE_LIMIT = 2000000;
// Told after a new default schedule changed the status or lateness of recorded days.
const RESCHEDULED = (n) => `أُعيد حساب الحالة والتأخير وفق الطابور الجديد في سجلات الأيام التي تتبع الجدول الافتراضي (عدد السجلات: ${n}).`;

export function mount(root, app) {
  const names = h('form', { class: 'card form-grid', id: 'settings-form' });
  const approvals = h('div', { class: 'card approvals' });
  root.append(names, approvals);

  function drawNames() {
    clear(names);
    const s = app.store.state.settings;
    const inputs = {};
    for (const [key] of NAMES) inputs[key] = h('input', { name: key, value: s[key] || '', autocomplete: 'off' });
    for (const key of ['assembly', 'start', 'end']) inputs[key] = h('input', { name: key, class: 'time', dir: 'ltr', value: s.schedule[key] });
    const status = h('p', { role: 'status' });
    names.onsubmit = (ev) => {
      ev.preventDefault();
      const schedule = {};
      for (const key of ['assembly', 'start', 'end']) schedule[key] = normalizeTime(inputs[key].value) || '';
      const reason = scheduleError(schedule);
      if (reason) { status.className = 'error'; status.textContent = reason; return; }
      const next = { schedule };
      for (const [key] of NAMES) next[key] = inputs[key].value.trim();
      const rescheduled = putSettings(app.store, next);
      status.className = 'success';
      status.textContent = 'حُفظت الإعدادات.' + (rescheduled ? ' ' + RESCHEDULED(rescheduled) : '');
    };
    add(names, h('h3', {}, 'بيانات ترويسة التقارير'), NAMES.map(([key, label]) => field(label, inputs[key])),
      h('h3', {}, 'الجدول الافتراضي لليوم الدراسي'),
      field('الطابور', inputs.assembly, LATE_HINT), field('بداية الدوام', inputs.start), field('نهاية الدوام', inputs.end),
      h('div', { class: 'actions' }, h('button', { type: 'submit', class: 'primary' }, 'حفظ الإعدادات')), status);
  }

  async function pick(key, file) {
    if (!file) return;
    if (file.size > IMAGE_BYTE_LIMIT) { app.ui.approvalErrors = { ...app.ui.approvalErrors, [key]: 'الصورة أكبر من 2 ميغابايت.' }; return drawApprovals(); }
    let url = await readFileDataUrl(file);
    url = url.replace(/^data:image\/jpg;base64,/, 'data:image/jpeg;base64,');
    if (!/^data:image\/(png|jpeg);base64,/.test(url)) { app.ui.approvalErrors = { ...app.ui.approvalErrors, [key]: 'استخدم صورة PNG أو JPG.' }; return drawApprovals(); }
    bridge.storeApprovalImage(key, url);
  }

  function drawApprovals() {
    fill(approvals, h('h3', {}, 'صور الاعتماد في التقارير'), h('p', { class: 'muted' }, 'صورة PNG أو JPG واضحة لا تتجاوز 2 ميغابايت، تظهر في خانة التوقيع من كل تقرير.'));
    for (const [key, label] of APPROVALS) {
      const image = app.ui.approvals[key];
      const error = app.ui.approvalErrors[key];
      const input = h('input', { type: 'file', accept: 'image/png,image/jpeg', onchange: () => pick(key, input.files[0]) });
      approvals.append(h('div', { class: 'approval', dataset: { key } },
        h('strong', {}, label),
        image ? h('img', { src: image, alt: label, class: 'approval-image' }) : h('span', { class: 'muted' }, 'لا توجد صورة'),
        h('label', { class: 'file-button' }, image ? 'استبدال' : 'اختيار صورة', input),
        image ? h('button', { class: 'danger', onclick: () => { if (app.confirm('إزالة ' + label + '؟')) bridge.removeApprovalImage(key); } }, 'إزالة') : null,
        error ? h('p', { class: 'error' }, error) : null));
    }
  }

  drawNames();
  drawApprovals();
  return { update: (what) => { if (what === 'approvals') drawApprovals(); else if (what === 'all') { drawNames(); drawApprovals(); } } };
}
