// الإعدادات: the names that head every report, the default schedule and the three approval images.

import { h, add, clear, fill, field, readFileBytes, reveal, richText } from '../ui/dom.js';
import * as bridge from '../bridge.js';
import { APPROVAL_LIMITS_TEXT, approvalDataUrl, approvalImageProblem } from '../state/approvalImage.js';
import { bytesToBase64 } from '../state/encode.js';
import { normalizeTime, scheduleError } from '../state/attendance.js';
import { putSettings } from '../state/store.js';
import { LATE_HINT } from '../ui/format.js';
import { isolate } from '../ui/openings.js';

export const title = 'الإعدادات';

const NAMES = [
  ['educationOffice', 'إدارة التعليم'],
  ['school', 'اسم المدرسة'],
  ['attendanceOfficer', 'مسؤول الحضور'],
  ['principal', 'مدير المدرسة'],
];
const APPROVALS = [['attendance', 'توقيع مسؤول الحضور'], ['stamp', 'ختم المدرسة'], ['manager', 'توقيع مدير المدرسة']];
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
      if (reason) { status.className = 'error'; status.textContent = reason; reveal(status); return; }
      const next = { schedule };
      for (const [key] of NAMES) next[key] = inputs[key].value.trim();
      const rescheduled = putSettings(app.store, next);
      status.className = 'success';
      status.textContent = 'حُفظت الإعدادات.' + (rescheduled ? ' ' + RESCHEDULED(rescheduled) : '');
      reveal(status);
    };
    add(names, h('h3', {}, 'بيانات ترويسة التقارير'), NAMES.map(([key, label]) => field(label, inputs[key])),
      h('h3', {}, 'الجدول الافتراضي لليوم الدراسي'),
      field('الطابور', inputs.assembly, LATE_HINT), field('بداية الدوام', inputs.start), field('نهاية الدوام', inputs.end),
      h('div', { class: 'actions' }, h('button', { type: 'submit', class: 'primary' }, 'حفظ الإعدادات')), status);
  }

  // The page's own checks name each reason; what passes is sent and the native side's answer is shown.
  async function pick(key, file) {
    if (!file) return;
    const bytes = await readFileBytes(file);
    const problem = approvalImageProblem(bytes);
    app.ui.approvalErrors = { ...app.ui.approvalErrors, [key]: problem ? isolate(file.name) + ': ' + problem : '' };
    if (!problem) {
      app.ui.approvalAsked = { ...app.ui.approvalAsked, [key]: 'store' };
      bridge.storeApprovalImage(key, approvalDataUrl(bytes, bytesToBase64(bytes)));
    }
    answered();
  }

  function drawApprovals() {
    fill(approvals, h('h3', {}, 'صور الاعتماد في التقارير'), h('p', { class: 'muted' }, APPROVAL_LIMITS_TEXT));
    for (const [key, label] of APPROVALS) {
      const image = app.ui.approvals[key];
      const error = app.ui.approvalErrors[key];
      const input = h('input', { type: 'file', accept: 'image/png,image/jpeg', onchange: () => pick(key, input.files[0]) });
      approvals.append(h('div', { class: 'approval', dataset: { key } },
        h('strong', {}, label),
        image ? h('img', { src: image, alt: label, class: 'approval-image' }) : h('span', { class: 'muted' }, 'لا توجد صورة'),
        h('label', { class: 'file-button' }, image ? 'استبدال' : 'اختيار صورة', input),
        image ? h('button', { class: 'danger', onclick: () => remove(key, label) }, 'إزالة') : null,
        error ? h('p', { class: 'error', role: 'alert', id: 'approval-error-' + key }, richText(error)) : null));
    }
  }

  function remove(key, label) {
    if (!app.confirm('إزالة ' + label + '؟')) return;
    app.ui.approvalAsked = { ...app.ui.approvalAsked, [key]: 'remove' };
    bridge.removeApprovalImage(key);
  }

  // An answer to the person's choice is shown beside the image it concerns, scrolled into view.
  function answered() {
    drawApprovals();
    reveal(approvals.querySelector('.error'));
  }

  drawNames();
  drawApprovals();
  return { update: (what) => { if (what === 'approvals') answered(); else if (what === 'all') { drawNames(); drawApprovals(); } } };
}
