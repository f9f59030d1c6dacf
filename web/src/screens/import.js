// استيراد الحركات: attendance movements from a CSV file, checked whole before anything is kept.

import { h, clear, fileName as fileNameOf, fill, ltr, readFileBytes, reveal } from '../ui/dom.js';
import { CsvReadError, decodeCsvBytes, importMovements } from '../import/csv.js';
import { putArchive, putRecords } from '../state/store.js';
import { COUNT_LABELS, localTime } from '../ui/format.js';
import { weekday } from '../reports/calendar.js';
import { counted } from '../state/counts.js';

export const title = 'استيراد الحركات';

// The preview lists at most this many items of each list, and says how many it left out.
export const LISTED = 200;

// The sentence under a list of `total` items (lines or days, `noun`) of which the first LISTED are shown,
// or '' when all are.
export function leftOut(total, noun) {
  if (total <= LISTED) return '';
  return 'تُعرض هنا أول ' + LISTED + ' منها، وما لم يُعرض ' + counted(total - LISTED, noun) + '.';
}

// A reason of the import with each value it quotes between «» shown left to right as written: a date
// "1448-07-08" inside an Arabic sentence would otherwise show its numbers in the other order.
function reasonText(reason) {
  return reason.split(/«([^«»]*)»/).map((part, i) => (i % 2 ? ['«', ltr(part), '»'] : part));
}

// The first LISTED items of `list`, each as `item` shows it, and the sentence of those left out.
function listed(list, noun, item) {
  const more = leftOut(list.length, noun);
  return [h('ul', {}, list.slice(0, LISTED).map(item)), more ? h('p', { class: 'muted' }, more) : null];
}

// Keeps the movements of `text` in the store, worked out from the state as it is now (a change that landed
// since the preview, such as a month purge, is not undone by it); the records and their archive entry change
// the state together, so they are saved in one patch. Gives what was kept (importMovements' result).
export function applyImport(store, text, fileName) {
  const result = importMovements(text, store.state, { fileName });
  putArchive(store, result.archive);
  putRecords(store, result.records);
  return result;
}

export function mount(root, app) {
  let pending = null; // {result, fileName, text}: the preview shown
  const result = h('div', { id: 'import-result' });
  const history = h('div');
  const input = h('input', { type: 'file', id: 'csv-file', accept: '.csv,text/csv,text/plain', onchange: () => choose(input.files[0]) });

  root.append(
    h('div', { class: 'card' },
      h('h3', {}, 'تخطيط ملف الحركات'),
      h('p', {}, 'ملف نصي CSV بترميز UTF-8، في كل سطر حركة واحدة بأربعة حقول بهذا الترتيب:'),
      h('ol', {},
        h('li', {}, 'الهوية: السجل المدني للموظف (عشرة أرقام) أو معرّف الموظف في التطبيق.'),
        h('li', {}, 'التاريخ بالتقويم الميلادي: ', ltr('YYYY-MM-DD'), ' مثل ', ltr('2025-03-09'), '.'),
        h('li', {}, 'الوقت: ساعة ودقيقة بنظام 24 ساعة مثل ', ltr('07:05'), '، والدقائق برقمين.'),
        h('li', {}, 'الحركة: ', ltr('in'), ' أو «دخول» للحضور، ', ltr('out'), ' أو «خروج» للانصراف.')),
      h('p', { class: 'muted' }, 'يُفصل بين الحقول بفاصلة (أو فاصلة منقوطة). يُتجاهل سطر العناوين الأول إن وُجد. أول دخول في اليوم هو وقت الحضور وآخر خروج هو وقت الانصراف ولو جاءت حركاته في أكثر من ملف، ويُحسب التأخير من جدول ذلك اليوم. الملف الذي لا يمكن قراءته يُرفض كاملًا مع رقم السطر ولا يُستورد منه شيء.'),
      h('label', { class: 'file-button' }, 'اختيار ملف CSV', input)),
    result, history);

  async function choose(file) {
    pending = null;
    clear(result);
    if (!file) return;
    try {
      const text = decodeCsvBytes(await readFileBytes(file));
      pending = { result: importMovements(text, app.store.state, { fileName: file.name }), fileName: file.name, text };
      drawPending();
    } catch (error) {
      const message = error instanceof CsvReadError ? 'رُفض الملف ولم يُستورد منه شيء. ' + error.message : 'تعذّرت قراءة الملف: ' + error.message;
      result.append(h('p', { class: 'error', role: 'alert' }, message));
      reveal(result.firstChild);
    } finally {
      input.value = '';
    }
  }

  function counts(c) {
    return h('ul', { class: 'counts' }, Object.entries(COUNT_LABELS).map(([k, label]) => h('li', {}, label + ': ', ltr(String(c[k] || 0)))));
  }

  // Employee-days of the file that change nothing, each with the person, the day, why, and its lines.
  function days(id, title, list) {
    if (!list.length) return null;
    return h('details', { open: true, id },
      h('summary', {}, title, ' (', ltr(String(list.length)), ')'),
      listed(list, 'day', (c) => h('li', {}, h('strong', {}, c.name), ' — ', weekday(c.date), ' ', ltr(c.date), ': ', c.reason,
        ' (', c.lines.length > 1 ? 'الأسطر ' : 'السطر ', c.lines.map((n, i) => [i ? '، ' : '', ltr(String(n))]), ')')));
  }

  function drawPending() {
    clear(result);
    const { result: r, fileName } = pending;
    result.append(h('div', { class: 'card' },
      h('h3', {}, 'نتيجة فحص الملف ', fileNameOf(fileName)),
      h('p', {}, 'أسطر الحركات: ', ltr(String(r.archive.rows)), r.archive.period.from ? [' • الفترة من ', ltr(r.archive.period.from), ' إلى ', ltr(r.archive.period.to)] : null),
      counts(r.counts),
      r.issues.length ? h('details', {}, h('summary', {}, 'أسطر لم تُستخدم (', ltr(String(r.issues.length)), ')'),
        listed(r.issues, 'line', (i) => h('li', {}, 'السطر ', ltr(String(i.line)), ': ', reasonText(i.reason)))) : null,
      days('import-refused', 'أيام لم يُستورد منها شيء لأن الانصراف فيها قبل الحضور', r.refused),
      days('import-conflicts', 'أيام فيها ما يتعارض مع سجلات محفوظة، ويبقى المسجّل منها كما هو', r.conflicts),
      h('div', { class: 'actions' },
        h('button', { class: 'primary', id: 'apply-import', disabled: !r.records.length && !r.archive.rows, onclick: apply }, 'اعتماد الاستيراد'),
        h('button', { onclick: () => { pending = null; clear(result); } }, 'إلغاء'))));
    reveal(result.firstChild);
  }

  function apply() {
    const { text, fileName } = pending;
    pending = null;
    const r = applyImport(app.store, text, fileName);
    fill(result, h('p', { class: 'success' }, 'اعتُمد الاستيراد: ', counted(r.records.length, 'record', { number: ltr }), '.'));
    reveal(result.firstChild);
  }

  function drawHistory() {
    clear(history);
    const imports = app.store.state.sourceArchives.filter((a) => a.kind === 'csv-import').slice().reverse();
    if (!imports.length) return;
    history.append(h('h3', {}, 'الاستيرادات السابقة'), h('table', { class: 'grid' },
      h('thead', {}, h('tr', {}, ['الملف', 'وقت الاستيراد', 'الأسطر', ...Object.values(COUNT_LABELS)].map((t) => h('th', {}, t)))),
      h('tbody', {}, imports.map((a) => h('tr', {}, h('td', {}, a.fileName ? fileNameOf(a.fileName) : ''), h('td', {}, ltr(localTime(a.importedAt))), h('td', {}, ltr(String(a.rows ?? ''))),
        Object.keys(COUNT_LABELS).map((k) => h('td', {}, ltr(String((a.counts && a.counts[k]) ?? '')))))))));
  }

  drawHistory();
  return { update: (what) => { if (what === 'sourceArchives' || what === 'all') drawHistory(); } };
}
