// ملفاتي المصدّرة: the reports kept in the application's reports folder, newest first, each to open or to
// show in the file manager. The list is asked for again whenever the screen is shown.

import { h, fill, fileName, ltr } from '../ui/dom.js';
import { bytes, localTime } from '../ui/format.js';

export const title = 'ملفاتي المصدّرة';

const TYPES = { pdf: 'PDF', xlsx: 'Excel', csv: 'CSV' };

export function mount(root, app) {
  const list = h('div', { id: 'exported-files' });
  root.append(
    h('div', { class: 'toolbar' },
      h('p', { class: 'muted' }, 'تقارير PDF المحفوظة بعد المعاينة، ونسخ ملفات Excel وCSV التي حفظتها، في مجلد التقارير.'),
      h('span', { class: 'spacer' }),
      h('button', { id: 'refresh-exports', onclick: () => app.refreshReports() }, 'تحديث القائمة'),
      h('button', { class: 'primary', id: 'reports-folder', onclick: () => app.openFolder('reports') }, 'فتح مجلد التقارير')),
    list);

  function draw() {
    const files = app.ui.exportedFiles;
    if (!files.length) {
      fill(list, h('div', { class: 'card empty' }, 'لا توجد ملفات مصدّرة بعد. أنشئ تقريرًا من شاشة «التقارير» واحفظه من المعاينة.'));
      return;
    }
    fill(list, h('p', { class: 'muted' }, 'عدد الملفات: ', ltr(String(files.length))),
      h('table', { class: 'grid files' },
        h('thead', {}, h('tr', {}, ['اسم الملف', 'النوع', 'وقت الحفظ', 'الحجم', ''].map((t) => h('th', {}, t)))),
        h('tbody', {}, files.map((f) => h('tr', { dataset: { name: f.name } },
          h('td', {}, fileName(f.name)),
          h('td', {}, h('span', { class: 'file-type ' + f.ext }, TYPES[f.ext] || f.ext.toUpperCase())),
          h('td', {}, ltr(localTime(f.savedAt))),
          h('td', {}, bytes(f.bytes)),
          h('td', { class: 'row-actions' },
            h('button', { onclick: () => app.openFile(f.name, 'open') }, 'فتح'),
            h('button', { onclick: () => app.openFile(f.name, 'reveal') }, 'إظهار في المجلد')))))));
  }

  draw();
  app.refreshReports();
  return { update: (what) => { if (what === 'exports') draw(); } };
}
