// النسخ الاحتياطي: the status of the copies, a backup now, the check of the newest one, a JSON copy of the
// whole state, restore from such a copy, and removing one month's records after a forced backup.

import { h, add, fill, field, fileName, ltr, reveal, select } from '../ui/dom.js';
import { monthName } from '../reports/calendar.js';
import { EXPORT_BASE64_LIMIT, textToBase64 } from '../state/encode.js';
import { bytes, localTime, today } from '../ui/format.js';
import { monthRecordKeys } from '../state/store.js';
import { counted } from '../state/counts.js';
import { backupAnswer } from '../state/backupCopies.js';

export const title = 'النسخ الاحتياطي';

export function mount(root, app) {
  const status = h('div', { class: 'card', id: 'backup-status' });
  const verify = h('div', { class: 'card', id: 'backup-verify' });
  const json = h('div', { class: 'card' });
  const purge = h('div', { class: 'card', id: 'month-purge' });
  root.append(status, verify, json, purge);

  // The figures as the native side read them when the page opened, marked so, with that time; every copy
  // made from here since then (a backup now, the copy a month purge takes first) is told with them, so that
  // the panel never contradicts what its own buttons did.
  function drawStatus() {
    const s = app.ui.backupStatus;
    const made = app.ui.backupMade;
    const copies = made ? made.copies : [];
    const newest = copies[copies.length - 1];
    const madeNow = Boolean(newest);
    const atOpening = ' (عند فتح الصفحة)';
    fill(status, h('h3', {}, 'حالة النسخ'));
    if (!s) status.append(h('p', { class: 'muted' }, 'لم تصل حالة النسخ بعد.'));
    else {
      add(status, h('p', { class: 'muted', id: 'backup-read-at' }, 'قرأ التطبيق هذه الأرقام عند فتح الصفحة (', ltr(localTime(app.ui.backupStatusAt)), ')، ولا يعيد قراءتها إلا عند الفتح التالي.'),
        app.ui.restoredAt ? h('p', { class: 'muted', id: 'backup-restored' }, 'فُتحت الصفحة بعد استعادة نسخة احتياطية (', ltr(localTime(app.ui.restoredAt)),
          ')، فالأرقام تشمل نسخة البيانات السابقة التي أخذها التطبيق قبل الاستعادة.') : null,
        h('dl', { class: 'facts' },
          h('dt', {}, 'آخر نسخة'), h('dd', { id: 'backup-last' }, madeNow ? [ltr(localTime(newest.at)), ' — ', copyText(newest)]
            : s.lastBackup ? [ltr(localTime(s.lastBackup)), atOpening] : 'لا توجد نسخ بعد'),
          h('dt', {}, 'عدد النسخ اليومية والفورية'), h('dd', { id: 'backup-count' }, ltr(String(s.count ?? 0)), atOpening,
            madeNow ? '، وأُخذت بعدها النسخ المذكورة أدناه' : null),
          h('dt', {}, 'الأرشيف الشهري / السنوي'), h('dd', {}, ltr(String(s.monthlyCount ?? 0)), ' / ', ltr(String(s.yearlyCount ?? 0))),
          h('dt', {}, 'حجم قاعدة البيانات'), h('dd', {}, ltr(bytes(s.databaseBytes))),
          h('dt', {}, 'المساحة الحرة'), h('dd', {}, ltr(bytes(s.freeBytes))),
          h('dt', {}, 'مجلد النسخ'), h('dd', {}, s.location ? fileName(s.location) : '')),
        madeNow ? h('div', { id: 'backup-since' }, h('strong', {}, 'نسخ أُخذت بعد فتح الصفحة:'),
          h('ul', {}, copies.map((c) => h('li', {}, ltr(localTime(c.at)), ' — ', copyText(c))))) : null);
    }
    // The answer of the button below: its last copy, or its failure after that, or what made or checked a
    // copy since that failure.
    const a = backupAnswer(made);
    const answer = !a ? null
      : a.kind === 'failed' ? h('p', { class: 'error', id: 'backup-answer', role: 'alert' }, a.failure, ' (', ltr(localTime(a.at)), ')')
      : a.kind === 'since' ? h('p', { class: 'success', id: 'backup-answer', role: 'status' }, sinceText(a.since), ' (', ltr(localTime(a.since.at)),
        ')، بعد أن تعذّر النسخ الاحتياطي الآن (', ltr(localTime(a.failedAt)), ').')
      : h('p', { class: 'success', id: 'backup-answer', role: 'status' }, 'حُفظت نسخة احتياطية من البيانات الآن (', ltr(localTime(a.at)), ').');
    status.append(h('div', { class: 'actions' },
      h('button', { class: 'primary', id: 'backup-now', disabled: app.ui.backingUp, onclick: () => app.backupNow() }, app.ui.backingUp ? 'جارٍ النسخ…' : 'نسخ احتياطي الآن'),
      h('button', { id: 'backup-folder', onclick: () => app.openFolder('backups') }, 'فتح مجلد النسخ')));
    if (answer) status.append(answer); // the element's own append writes a missing answer as the text "null"
    reveal(answer);
  }

  // A copy made from this page since the figures were read.
  function copyText(copy) {
    if (copy.why !== 'purge') return 'أُنشئت الآن من هذه الصفحة';
    return copy.again ? 'نسخة ثانية أخذها التطبيق قبل حذف سجلات شهر ' + monthName(copy.month) + '، تحفظ ما حُفظ بعد النسخة الأولى'
      : 'نسخة أخذها التطبيق قبل حذف سجلات شهر ' + monthName(copy.month);
  }

  // What made or checked a copy after the button's failure.
  function sinceText(since) {
    if (since.why === 'purge') return 'أخذ التطبيق نسخة قبل حذف سجلات شهر ' + monthName(since.month);
    if (since.why === 'verify') return 'تحقق التطبيق من سلامة أحدث نسخة';
    return 'حُفظت البيانات ونسخة اليوم قائمة في مجلد النسخ';
  }

  function drawVerify() {
    const v = app.ui.verification;
    fill(verify, h('h3', {}, 'التحقق من أحدث نسخة'),
      h('p', { class: 'muted' }, 'يجرّب التطبيق استعادة أحدث نسخة في مجلد مؤقت دون المساس بالبيانات.'),
      h('button', { id: 'verify-backup', disabled: Boolean(app.ui.verifying), onclick: () => app.verifyBackup() }, app.ui.verifying ? 'جارٍ التحقق…' : 'تحقق من أحدث نسخة'));
    if (v && v.ok === true) {
      verify.append(h('p', { class: 'success', id: 'verify-result' }, 'النسخة سليمة: ', counted(v.employees, 'employee', { number: ltr }), ' و', counted(v.records, 'record', { number: ltr }), '، تحقق في ', ltr(localTime(v.at)), '.'));
    } else if (v) verify.append(h('p', { class: 'error', id: 'verify-result' }, v.error || 'تعذّر التحقق.'));
    reveal(verify.querySelector('#verify-result'));
  }

  function drawJson() {
    const input = h('input', { type: 'file', id: 'restore-file', accept: '.json,application/json', onchange: async () => {
      const file = input.files[0];
      input.value = '';
      if (!file) return;
      const problem = app.restoreFrom(await file.text());
      if (problem) app.alert('لا يمكن الاستعادة من هذا الملف. ' + problem);
    } });
    fill(json, h('h3', {}, 'نسخة JSON من جميع البيانات'),
      h('p', { class: 'muted' }, 'ملف واحد يضم الإعدادات والموظفين وسجلات الحضور والاستيرادات، يُحفظ حيث تختار ويمكن الاستعادة منه لاحقًا.'),
      h('div', { class: 'actions' },
        h('button', { id: 'export-json', onclick: exportJson }, 'حفظ نسخة JSON'),
        h('label', { class: 'file-button danger' }, 'استعادة من نسخة JSON', input)));
  }

  function exportJson() {
    const base64 = textToBase64(JSON.stringify(app.store.state));
    if (base64.length > EXPORT_BASE64_LIMIT) { app.alert('حجم النسخة أكبر مما يقبله الحفظ.'); return; }
    app.exportCopy('نسخة-احتياطية-' + today() + '.json', base64);
  }

  // The months that hold records, newest first, with their counts; this month is offered first when it has any.
  function recordMonths() {
    const counts = new Map();
    for (const r of app.store.state.records) {
      const m = typeof r.date === 'string' ? r.date.slice(0, 7) : '';
      if (/^\d{4}-\d{2}$/.test(m)) counts.set(m, (counts.get(m) || 0) + 1);
    }
    return [...counts].sort((a, b) => (a[0] < b[0] ? 1 : -1));
  }

  function drawPurge() {
    const p = app.ui.purge;
    const months = recordMonths();
    const current = today().slice(0, 7);
    const label = monthName;
    const month = select(months.map(([m, n]) => [m, label(m) + ' — ' + counted(n, 'record')]),
      months.some(([m]) => m === current) ? current : (months[0] || [''])[0], { id: 'purge-month' });
    fill(purge, h('h3', {}, 'حذف سجلات شهر'),
      h('p', { class: 'muted' }, 'يأخذ التطبيق نسخة احتياطية كاملة أولًا، ثم تُحذف سجلات الحضور لذلك الشهر فقط.'));
    if (!months.length) { purge.append(h('p', { class: 'muted' }, 'لا توجد سجلات حضور بعد.')); return; }
    purge.append(h('div', { class: 'toolbar' }, field('الشهر', month),
      h('button', { class: 'danger', id: 'purge-button', disabled: Boolean(p), onclick: () => {
        const m = month.value;
        const count = monthRecordKeys(app.store, m).length;
        if (!count) return;
        if (app.confirm('حذف ' + counted(count, 'record', { oblique: true }) + ' لشهر ' + label(m) + ' بعد أخذ نسخة احتياطية؟')) app.purgeMonth(m);
      } }, p ? 'جارٍ الحذف…' : 'حذف سجلات الشهر')));
  }

  drawStatus();
  drawVerify();
  drawJson();
  drawPurge();
  return { update: (what) => { if (what === 'backup') { drawStatus(); drawVerify(); } if (what === 'purge' || what === 'records' || what === 'all') drawPurge(); } };
}
