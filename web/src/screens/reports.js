// التقارير: the kind, the day, period, employee or search it needs, then the report as PDF (through the
// native engine, with its preview) or as an XLSX or CSV file. Building runs in a step of its own after the
// busy indicator is drawn, so the page answers while a long period is computed.

import { h, add, fill, field, fileName, ltr, select } from '../ui/dom.js';
import { KINDS, KIND_GROUPS, MONTH_KINDS, choiceOf, defaultForm, formShown } from '../reports/choices.js';
import { isDay, monthDays } from '../reports/calendar.js';
import { dayField, monthField } from '../ui/dayField.js';
import { buildReport, pdfRequest } from '../reports/index.js';
import { isBusy, retryOffer } from '../reports/exportFlow.js';
import { today } from '../ui/format.js';
import { counted } from '../state/counts.js';
import { personName } from '../state/labels.js';

export const title = 'التقارير';

// Runs `work` once, after the browser has painted what was drawn just before; a window that paints no
// frames (hidden) gets it after a short delay instead.
function afterPaint(work) {
  let done = false;
  const run = () => { if (!done) { done = true; work(); } };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(run, 0));
  setTimeout(run, 100);
}

// Told before a PDF export whose page could not hold some notes whole: whose, and where the whole text is.
export function cutNotice(cuts) {
  const who = cuts.map((c) => `${c.name} (${c.date})`).join('، ');
  return `لا تتسع صفحة التقرير لملاحظة ${who} كاملة، فتُطبع مختصرة تنتهي بـ «…». ` +
    'النص الكامل في شاشة «الحضور اليومي» لذلك اليوم، وفي ملف Excel أو CSV لهذا التقرير. متابعة التصدير؟';
}

const PHASE_TEXT = {
  readiness: 'فحص محرك PDF',
  exporting: 'إنشاء PDF',
  preview: 'المعاينة مفتوحة',
};

export function mount(root, app) {
  const form = app.ui.reportForm || (app.ui.reportForm = defaultForm(today()));
  let building = ''; // the format being built: pdf | xlsx | csv
  let buildError = '';
  let last = null; // {pages, title, rowsPerPage} of the last report built as a PDF

  const kindsBox = h('div', { class: 'card', id: 'report-kinds' });
  const choiceBox = h('div', { class: 'card', id: 'report-choice' });
  const exportBox = h('div', { class: 'card', id: 'report-export' });
  root.append(kindsBox, choiceBox, exportBox);

  function drawKinds() {
    fill(kindsBox, h('h3', {}, 'نوع التقرير'));
    const groups = h('div', { class: 'kind-groups' });
    for (const [groupName, kinds] of KIND_GROUPS) {
      groups.append(h('fieldset', { class: 'kind-group' }, h('legend', {}, groupName),
        kinds.map(([kind, name]) => h('label', { class: 'kind-tile' + (form.kind === kind ? ' chosen' : '') },
          h('input', { type: 'radio', name: 'report-kind', value: kind, checked: form.kind === kind,
            onchange: () => { form.kind = kind; buildError = ''; drawKinds(); drawChoice(); drawExport(); } }),
          name))));
    }
    kindsBox.append(groups);
  }

  function dateInput(key, label) {
    // Only the month picker follows a typed day: the day fields stay, and with them the person's place.
    return dayField(label, { name: key, value: form[key], onDay: (day) => {
      form[key] = day;
      buildError = '';
      if (key === 'from') fill(monthBox, monthInput());
      drawExport();
    } });
  }

  // A whole month in one choice: its first and last day become the period.
  const monthBox = h('span', { class: 'month-box' });
  function monthInput() {
    const month = (isDay(form.from) ? form.from : today()).slice(0, 7);
    return monthField('الشهر', { month, onMonth: (chosen) => {
      Object.assign(form, monthDays(chosen));
      buildError = '';
      const focused = document.activeElement && document.activeElement.name;
      drawChoice();
      drawExport();
      if (focused) choiceBox.querySelector(`.month-picker [name="${focused}"]`)?.focus();
    } });
  }

  function employeeSelect(allLabel) {
    const people = [...app.store.state.employees].sort((a, b) => (a.active === false) - (b.active === false) || personName(a).localeCompare(personName(b), 'ar'));
    const options = [['', allLabel || 'اختر الموظفـ/ـة'], ...people.map((e) => [e.id, personName(e) + (e.active === false ? ' (ترك العمل)' : '')])];
    return field('الموظفـ/ـة', select(options, form.employeeId, { name: 'employeeId', onchange: (ev) => { form.employeeId = ev.target.value; buildError = ''; drawExport(); } }));
  }

  function radios(key, choices) {
    return h('div', { class: 'radios', role: 'radiogroup' }, choices.map(([value, label]) => h('label', { class: 'check' },
      h('input', { type: 'radio', name: key, value, checked: form[key] === value, onchange: () => { form[key] = value; buildError = ''; drawChoice(); drawExport(); } }), label)));
  }

  function drawChoice() {
    const kind = KINDS[form.kind];
    fill(choiceBox, h('h3', {}, kind.name));
    const row = h('div', { class: 'toolbar choice-fields' });
    const period = () => [dateInput('from', 'من تاريخ'), dateInput('to', 'إلى تاريخ')];
    if (kind.needs === 'day') add(row, dateInput('day', 'يوم التقرير'));
    else if (kind.needs === 'period') add(row, MONTH_KINDS.includes(form.kind) ? fill(monthBox, monthInput()) : null, period());
    else if (kind.needs === 'employee') add(row, employeeSelect(), period());
    else if (kind.needs === 'audit') {
      add(row, radios('auditAll', [[true, 'جميع الملفات المعتمدة'], [false, 'الملفات المعتمدة في فترة']]));
      if (!form.auditAll) add(row, period());
    } else if (kind.needs === 'analytics') {
      add(row, period(), field('المقارنة', radios('by', [['employee', 'بين الموظفين'], ['month', 'بين الأشهر']])),
        field('الوحدة', radios('unit', [['count', 'عدد الأيام'], ['rate', 'النسبة']])));
      if (form.by === 'month') add(row, employeeSelect('جميع الموظفين'));
    } else if (kind.needs === 'search') {
      const query = h('input', { type: 'search', name: 'query', class: 'search', value: form.query, placeholder: 'اسم، سجل مدني، حالة (غياب، تأخير…)، ملاحظة',
        oninput: (ev) => { form.query = ev.target.value; buildError = ''; } });
      add(row, field('عبارة البحث', query), field('البحث في', radios('scope', [['records', 'سجلات الحضور'], ['staff', 'الموظفين']])));
      if (form.scope === 'records') add(row, period());
    }
    choiceBox.append(row);
  }

  // The form as the screen shows it now (formShown): a choice made just before a button, whose change
  // has not been handled yet, is in it.
  function shownForm() {
    const controls = [...kindsBox.querySelectorAll('input'), ...choiceBox.querySelectorAll('input, select')]
      .map((c) => ({ name: c.name, type: c.type, value: c.value, checked: c.checked }));
    return formShown(form, controls);
  }

  // The kind and choice that the screen shows at this moment, taken into the form (its fields drawn again
  // when the form had missed something); throws the ReportError of a missing field.
  function takeShownChoice() {
    const shown = shownForm();
    if (JSON.stringify(shown) !== JSON.stringify(form)) {
      Object.assign(form, shown);
      drawKinds();
      drawChoice();
    }
    return { kind: form.kind, choice: choiceOf(form, app.store.state) };
  }

  function reasonOf(error) {
    return error && error.name === 'ReportError' ? error.message : 'تعذّر إعداد التقرير: ' + (error && error.message);
  }

  // Builds the report (rowsPerPage 0: the kind's own) and hands it to `then` with the kind and choice it was
  // built from; errors are shown. Without a given kind and choice, it builds what the screen shows at the
  // click, read before anything else runs.
  function build(format, then, { kind = null, choice = null, rowsPerPage = 0 } = {}) {
    if (building) return;
    buildError = '';
    let asked;
    try {
      asked = choice ? { kind, choice } : takeShownChoice();
    } catch (error) {
      buildError = reasonOf(error);
      drawExport();
      return;
    }
    building = format;
    drawExport();
    afterPaint(() => {
      try {
        const report = buildReport(asked.kind, app.store.state, asked.choice, { rowsPerPage });
        // Only the PDF has pages: what they cannot hold refuses it alone, and the files are made all the same.
        // The pages of the last report built are said of a PDF alone: a file has none.
        if (format === 'pdf') {
          const request = pdfRequest(report);
          if (report.cuts?.length && !app.confirm(cutNotice(report.cuts))) return;
          last = { pages: request.pages.length, title: request.title, rowsPerPage };
        } else {
          last = null;
        }
        const problem = then(report, asked);
        if (problem) buildError = problem;
      } catch (error) {
        buildError = reasonOf(error);
      } finally {
        building = '';
        drawExport();
      }
    });
  }

  // The kind and choice that the screen shows (null while a field is missing), for the retry with fewer
  // rows: it builds the report whose PDF failed, and only while the screen still shows it (retryOffer).
  function shownChoice() {
    try {
      const shown = shownForm();
      return { kind: shown.kind, choice: choiceOf(shown, app.store.state) };
    } catch {
      return null;
    }
  }

  function retryFewerRows() {
    const offer = retryOffer(app.ui.pdf, shownChoice());
    if (!offer) { drawExport(); return; }
    exportPdf(offer);
  }

  function exportPdf(options) {
    build('pdf', (report, origin) => (app.exportPdf(report.request, { origin }) ? ''
      : 'هناك تقرير PDF قيد الإعداد؛ انتظر انتهاءه.'), options);
  }

  function exportFile(format) {
    build(format, (report) => app.exportReportFile(report, format));
  }

  function retryButton(offer) {
    return h('button', { class: 'primary', id: 'retry-fewer-rows', onclick: retryFewerRows },
      'إعادة المحاولة: ', counted(offer.rowsPerPage, 'row', { number: ltr }), ' في الصفحة');
  }

  function statusOfPdf() {
    const f = app.ui.pdf;
    if (f.phase === 'idle' && !f.message) return null;
    const box = h('div', { class: 'status ' + (f.phase === 'failed' ? f.level || 'error' : f.phase === 'saved' || f.level === 'success' ? 'success' : 'info'), id: 'pdf-status', role: 'status' });
    if (isBusy(f)) box.append(h('span', { class: 'spinner', 'aria-hidden': 'true' }), h('strong', {}, PHASE_TEXT[f.phase] + ': '));
    box.append(h('span', { class: 'status-message' }, f.message));
    if (f.phase === 'saved') {
      box.append(h('div', { class: 'status-line' }, h('span', {}, 'اسم الملف: ', fileName(f.filename)),
        f.filename ? h('button', { class: 'link', id: 'open-saved', onclick: () => app.openFile(f.filename, 'open') }, 'فتح') : null,
        f.filename ? h('button', { class: 'link', onclick: () => app.openFile(f.filename, 'reveal') }, 'إظهار في المجلد') : null));
    }
    if (f.phase === 'failed' && f.failureKind === 'layout') {
      const l = f.location || {};
      const parts = [l.page ? ['الصفحة ', ltr(String(l.page))] : null, l.row ? ['الصف ', ltr(String(l.row))] : null,
        l.column ? ['الخانة ', ltr(String(l.column))] : null].filter(Boolean);
      if (parts.length) box.append(h('div', { class: 'status-line', id: 'layout-location' }, h('span', {}, 'موضع المشكلة: ', parts.map((p, i) => [i ? '، ' : '', p]))));
      const offer = retryOffer(f, shownChoice());
      if (offer) box.append(h('div', { class: 'status-line' }, retryButton(offer)));
    }
    return box;
  }

  function statusOfFile() {
    const x = app.ui.fileExport;
    if (!x) return null;
    // The save dialog says nothing back when it is closed without saving, so this line asks nothing of it.
    if (x.phase === 'waiting') return h('div', { class: 'status info', id: 'file-status' }, 'فُتحت نافذة الحفظ لملف ', fileName(x.name), ': يُحفظ حين تختار مكانه واسمه، ولا يُحفظ شيء إن أغلقتها.');
    const good = x.phase === 'managed' || x.phase === 'saved';
    // The suggested name may not be what was typed: only the names the native side reports are shown.
    return h('div', { class: 'status ' + (good ? 'success' : 'error'), id: 'file-status' }, x.message,
      x.written ? h('div', { class: 'status-line', id: 'file-written' }, h('span', {}, 'الملف المحفوظ: ', fileName(x.written))) : null,
      x.phase === 'managed' && x.savedName ? h('div', { class: 'status-line', id: 'file-saved-name' }, h('span', {}, 'اسمه في ملفاتي المصدّرة: ', fileName(x.savedName))) : null);
  }

  // Under the roster that the engine could not lay out, its retry stands while the screen shows that report,
  // though a file made since answers beside the buttons.
  function retryLine() {
    const f = app.ui.pdf;
    const offer = retryOffer(f, shownChoice());
    if (!offer) return null;
    return h('div', { class: 'status ' + (f.level || 'error'), id: 'pdf-retry' }, h('span', { class: 'status-message' }, f.message),
      h('div', { class: 'status-line' }, retryButton(offer)));
  }

  // The answers stand beside the buttons, from their top down: an answer, however long, never moves a
  // button, and the screen never scrolls to show one. One answer is shown: the build under way or its
  // error, else the export whose answer came last (a later export's replaces an earlier one's).
  function drawExport() {
    const busyPdf = isBusy(app.ui.pdf);
    const answers = h('div', { class: 'export-answers', id: 'export-answers' });
    if (building) {
      answers.append(h('div', { class: 'status info', id: 'build-status', role: 'status' }, h('span', { class: 'spinner', 'aria-hidden': 'true' }), 'جارٍ إعداد التقرير من السجلات…'));
    } else if (buildError) {
      answers.append(h('div', { class: 'status error', id: 'build-error', role: 'alert' }, buildError));
    } else if (app.ui.latestExport === 'file') {
      add(answers, statusOfFile(), retryLine());
    } else {
      if (last) {
        add(answers, h('p', { class: 'muted', id: 'last-built' }, 'آخر تقرير أُعدّ: ', last.title, ' — ', counted(last.pages, 'page', { number: ltr }),
          last.rowsPerPage ? ['، ', counted(last.rowsPerPage, 'row', { number: ltr }), ' في الصفحة'] : null));
      }
      add(answers, statusOfPdf());
    }
    fill(exportBox, h('h3', {}, 'إنشاء التقرير'), h('div', { class: 'export-row' },
      h('div', { class: 'actions export-actions' },
        h('button', { class: 'primary', id: 'export-pdf', disabled: Boolean(building) || busyPdf, onclick: () => exportPdf() }, 'PDF مع المعاينة'),
        h('button', { id: 'export-xlsx', disabled: Boolean(building), onclick: () => exportFile('xlsx') }, 'ملف ', ltr('Excel (XLSX)')),
        h('button', { id: 'export-csv', disabled: Boolean(building), onclick: () => exportFile('csv') }, 'ملف CSV'),
        h('button', { id: 'pdf-readiness', disabled: busyPdf, onclick: () => app.checkPdfReadiness(), title: 'يتحقق من أن محرك PDF يعمل قبل التصدير' }, 'فحص محرك PDF')),
      answers));
  }

  drawKinds();
  drawChoice();
  drawExport();
  return {
    update: (what) => {
      if (what === 'pdf' || what === 'fileExport') drawExport();
      if (what === 'employees' || what === 'all') drawChoice();
    },
  };
}
