// The page's report exports against a stand-in native side, through the real bridge: the readiness check
// before the first PDF, the notices of the export, the list of exported files refreshed after a save, and
// the XLSX/CSV files handed to the save panel.
import test from 'node:test';
import assert from 'node:assert/strict';
import { FakeNative } from '../../testing/fake-native.js';
import { buildReport } from '../../src/reports/index.js';
import { retryOffer } from '../../src/reports/exportFlow.js';
import { choiceFor, schoolState } from '../reports/fixtures.js';
import { officeState } from '../reports/office.js';

const MESSAGES = ['saveState', 'beginStatePatch', 'statePatchPart', 'commitStatePatch', 'loadStatePage', 'loadStateFragment', 'finishPagedLoad',
  'pdfReadiness', 'nativeDocument', 'nativeExport', 'listReports', 'openReport', 'reportsFolder'];

// The native side's export half as the page meets it: one export at a time, notices per request id, the
// saved file added to the reports folder and the list sent before the saved notice.
function exportSide(files) {
  let active = null;
  let refusal = ''; // the layout failure that the next document meets, if any
  const notice = (body, message, level, extra = {}) => ['receiveNativePDFStatus', {
    message, level, requestId: body.exportRequestId, dataset: body.dataset, done: true, filename: '', phase: '', failureKind: '', ...extra }];
  return {
    active: () => active,
    // The renderer cannot lay out the next document: it ends after its start notice with this message.
    failNext(message) { refusal = message; },
    // The person closes the preview with save (true) or cancel (false).
    finish(save) {
      const body = active;
      active = null;
      if (!save) return [notice(body, 'أُلغيت المعاينة دون حفظ تقرير.', 'info')];
      const period = body.periodStart === body.periodEnd ? body.periodStart : `${body.periodStart}_${body.periodEnd}`;
      const name = `${body.title}_${period}.pdf`;
      files.push({ name, ext: 'pdf', savedAt: '2026-12-0' + files.length + 'T10:00:00Z', bytes: 1000 });
      return [['receiveExportedFiles', { mode: 'school', files: [...files] }], notice(body, 'تم حفظ التقرير بعد المعاينة؛ يظهر في ملفاتي المصدرة.', 'success', { filename: name })];
    },
    handle(name, body) {
      if (name === 'pdfReadiness') return [['receivePDFReadiness', { requestId: body.requestId, dataset: body.dataset, ok: !active, message: active ? 'يوجد تقرير قيد الإعداد؛ يُرجى إعادة الفحص بعد اكتماله.' : 'محرك PDF جاهز' }]];
      if (name === 'nativeDocument') {
        if (active) return [notice(body, 'هناك تقرير يُجهّز حاليًا. يُرجى إكمال بعد انتهاء التصدير الجاري.', 'warn')];
        const start = notice(body, `يُنشأ تقرير PDF (${body.pages.length} صفحة) ؛ ستظهر معاينة قبل الحفظ.`, 'info', { done: false });
        if (refusal) {
          const failed = notice(body, refusal, 'error', { failureKind: 'layout' });
          refusal = '';
          return [start, failed];
        }
        active = body;
        return [start, notice(body, 'معاينة PDF جاهزة؛ اختر حفظ التقرير أو إلغاء.', 'info', { done: false, phase: 'preview' })];
      }
      if (name === 'listReports') return [['receiveExportedFiles', { mode: 'school', files: [...files] }]];
      if (name === 'nativeExport') {
        // A JSON copy is saved where the person chose, outside the reports; a report's file is copied among them.
        if (body.name.endsWith('.json')) {
          return [['receiveNativePDFStatus', { message: 'حُفظ الملف في المكان الذي اخترته.', level: 'success', filename: `/home/o/Backups/${body.name}` }]];
        }
        files.push({ name: body.name, ext: body.name.split('.').pop(), savedAt: '2026-12-0' + files.length + 'T10:00:00Z', bytes: 10 });
        return [['receiveExportedFiles', { mode: 'school', files: [...files] }],
          ['receiveNativePDFStatus', { message: 'حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة.', level: 'success', filename: `/home/o/Reports/${body.name}` }]];
      }
      // The file manager cannot open a file: the refusal names none.
      if (name === 'openReport') return [['receiveNativePDFStatus', { message: 'تعذّر فتح الملف؛ يمكنك فتحه من مدير الملفات.', level: 'warn' }]];
      return null;
    },
  };
}

async function startPage(state = schoolState()) {
  const native = new FakeNative(state, 1);
  const files = [{ name: 'قديم.pdf', ext: 'pdf', savedAt: '2026-11-01T09:00:00Z', bytes: 5 }];
  const side = exportSide(files);
  const posted = [];
  // Waits are for what the test means (a phase, a message posted), checked at every change the page
  // announces and every message it posts, never for a time: a loaded machine only makes them later.
  const waiters = new Set();
  const check = () => { for (const w of waiters) if (w.test()) { waiters.delete(w); w.resolve(); } };
  const when = (test) => new Promise((resolve) => {
    if (test()) resolve(); else waiters.add({ test, resolve });
  });
  globalThis.window = globalThis;
  const deliver = (replies) => { for (const [fn, payload] of replies || []) setTimeout(() => window[fn](structuredClone(payload)), 1); };
  const handlers = {};
  for (const name of MESSAGES) {
    handlers[name] = {
      postMessage(body) {
        posted.push([name, structuredClone(body)]);
        Promise.resolve().then(check);
        const own = side.handle(name, body);
        if (own) return deliver(own);
        const reply = native.handle(name, body);
        if (reply) deliver([reply]);
      },
    };
  }
  globalThis.webkit = { messageHandlers: handlers };
  const { createApp } = await import('../../src/page.js?' + Math.random());
  const app = createApp({ saveDelay: 0, headerWait: 50, alert: () => {}, confirm: () => true });
  app.onChange(() => Promise.resolve().then(check));
  app.start();
  const [name, header] = native.startLoad();
  window[name](header);
  await when(() => app.ui.phase !== 'loading');
  app.ui.screen = 'reports';
  return { app, posted, side, deliver, when, names: () => posted.map(([n]) => n).filter((n) => MESSAGES.slice(7).includes(n)) };
}

test('PDF: readiness before the first export only, one export at a time, the saved file listed newest first', { timeout: 120000 }, async () => {
  const { app, posted, side, deliver, when, names } = await startPage();
  assert.equal(app.ui.phase, 'ready');
  const report = buildReport('daily', app.store.state, choiceFor('daily'));
  assert.equal(app.exportPdf(report.request), true);
  const answered = () => app.ui.pdf.phase !== 'readiness' && app.ui.pdf.phase !== 'exporting';
  await when(answered);
  assert.deepEqual(names(), ['pdfReadiness', 'nativeDocument']);
  assert.equal(app.ui.pdf.phase, 'preview');
  assert.equal(app.exportPdf(report.request), false, 'the page holds a second export back while the preview is open');

  deliver(side.finish(true));
  await when(() => names().at(-1) === 'listReports');
  assert.equal(app.ui.pdf.phase, 'saved');
  assert.equal(app.ui.pdf.filename, 'تقرير الحضور اليومي_2026-11-04.pdf');
  assert.deepEqual(app.ui.exportedFiles.map((f) => f.name), ['تقرير الحضور اليومي_2026-11-04.pdf', 'قديم.pdf']);
  assert.equal(names().at(-1), 'listReports', 'the list is asked for again after the save');
  assert.equal(app.ui.notices.length, 0, 'on the reports screen the outcome is shown there, not as a notice');

  app.ui.screen = 'staff';
  assert.equal(app.exportPdf(report.request), true);
  await when(answered);
  assert.equal(app.ui.pdf.phase, 'preview');
  deliver(side.finish(false));
  await when(() => app.ui.notices.length > 0);
  assert.deepEqual(names().slice(-1), ['nativeDocument'], 'no second readiness check');
  assert.equal(app.ui.pdf.phase, 'discarded');
  assert.match(app.ui.notices.at(-1).message, /أُلغيت المعاينة/, 'elsewhere the outcome comes as a notice');
  const ids = posted.filter(([n]) => n === 'nativeDocument').map(([, b]) => b.exportRequestId);
  assert.equal(new Set(ids).size, 2);
});

test('XLSX and CSV go to the save panel whole; a managed save refreshes the list', { timeout: 120000 }, async () => {
  const { app, posted, when, names } = await startPage();
  const report = buildReport('late', app.store.state, choiceFor('late'));
  assert.equal(app.exportReportFile(report, 'csv'), '');
  assert.equal(app.ui.fileExport.phase, 'waiting');
  await when(() => names().at(-1) === 'listReports');
  const body = posted.find(([n]) => n === 'nativeExport')[1];
  assert.equal(body.dataset, 'school');
  assert.equal(body.name, 'كشف التأخير_2026-11-01_2026-11-30.csv');
  const text = Buffer.from(body.base64, 'base64').toString('utf8');
  assert.ok(text.startsWith('\ufeff') && text.includes('\r\n') && text.includes('نورة عبدالله سالم القحطاني'));
  assert.equal(app.ui.fileExport.phase, 'managed');
  assert.equal(names().at(-1), 'listReports');
  assert.equal(app.ui.exportedFiles[0].name, body.name);
  assert.equal(app.exportReportFile(report, 'xlsx'), '');
  const xlsx = Buffer.from(posted.filter(([n]) => n === 'nativeExport')[1][1].base64, 'base64');
  assert.equal(xlsx.subarray(0, 2).toString(), 'PK');
});

// March's PDF fails for its layout; the person then saves April as XLSX. The retry under March's failure
// is March with fewer rows a page, never the report built last; while the screen shows April none stands.
test('after March\'s PDF failed and April went out as XLSX, the retry prints March', { timeout: 120000 }, async () => {
  const { app, posted, side, when } = await startPage(officeState());
  const march = { kind: 'monthly', choice: { from: '2026-03-01', to: '2026-03-31' } };
  const april = { kind: 'monthly', choice: { from: '2026-04-01', to: '2026-04-30' } };
  const documents = () => posted.filter(([n]) => n === 'nativeDocument').map(([, body]) => body);
  side.failNext('تعذر تنسيق التقرير دون قص (صفحة 1، صف 4، خانة 2). يُرجى مراجعة الموضع في ملف Excel. لم يُحفظ ملف ناقص. بياناتك محفوظة.');
  assert.equal(app.exportPdf(buildReport(march.kind, app.store.state, march.choice).request, { origin: march }), true);
  await when(() => app.ui.pdf.phase === 'failed');
  assert.deepEqual([app.ui.pdf.failureKind, app.ui.pdf.retryRows], ['layout', 3]);

  assert.equal(app.exportReportFile(buildReport(april.kind, app.store.state, april.choice), 'xlsx'), '');
  await when(() => app.ui.fileExport.phase === 'managed');
  assert.equal(app.ui.exportedFiles[0].name, 'تقرير الحضور الشهري_2026-04-01_2026-04-30.xlsx');
  assert.equal(retryOffer(app.ui.pdf, april), null, 'no retry while the screen shows April');

  const offer = retryOffer(app.ui.pdf, march);
  assert.deepEqual(offer, { ...march, rowsPerPage: 3 });
  const again = buildReport(offer.kind, app.store.state, offer.choice, { rowsPerPage: offer.rowsPerPage });
  assert.equal(app.exportPdf(again.request, { origin: march }), true);
  await when(() => app.ui.pdf.phase === 'preview');
  const retried = documents().at(-1);
  assert.equal(documents().length, 2);
  assert.deepEqual([retried.title, retried.periodStart, retried.periodEnd, retried.pages[0].rows.length],
    ['تقرير الحضور الشهري', '2026-03-01', '2026-03-31', 3]);
});

// Off the reports screen each export ends in a notice, which replaces the last export's and names the file
// written, a JSON copy's too; a file asked to be opened has one notice, the refusal in place of the request.
test('notices do not pile up: one for the last export, naming its file, and one for each file', { timeout: 120000 }, async () => {
  const { app, side, deliver, when } = await startPage();
  app.ui.screen = 'staff';
  const t = (text) => '\u2066' + text + '\u2069';
  const notices = () => app.ui.notices.map((n) => n.message);
  const report = buildReport('late', app.store.state, choiceFor('late'));
  assert.equal(app.exportReportFile(report, 'csv'), '');
  await when(() => notices().length === 1);
  assert.equal(app.exportReportFile(report, 'xlsx'), '');
  assert.equal(app.ui.latestExport, 'file');
  await when(() => notices()[0].includes('.xlsx'));
  assert.deepEqual(notices(), [`حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة. الملف المحفوظ: ${t('/home/o/Reports/كشف التأخير_2026-11-01_2026-11-30.xlsx')}`]);

  app.exportCopy('نسخة-احتياطية-2026-11-30.json', Buffer.from('{}').toString('base64'));
  await when(() => notices()[0].includes('.json'));
  assert.deepEqual(notices(), [`حُفظ الملف في المكان الذي اخترته. الملف المحفوظ: ${t('/home/o/Backups/نسخة-احتياطية-2026-11-30.json')}`]);
  assert.equal(app.ui.fileExport.written, '/home/o/Reports/كشف التأخير_2026-11-01_2026-11-30.xlsx', 'the reports screen still answers for its own file');

  app.openFile('قديم.pdf', 'open');
  assert.match(notices()[1], /^طُلب فتح الملف/);
  await when(() => notices()[1].startsWith('تعذّر'));
  assert.deepEqual(notices().slice(1), ['تعذّر فتح الملف؛ يمكنك فتحه من مدير الملفات.']);

  // Asked for again, the request's note takes the refusal's place, and a PDF's end replaces the copy's notice.
  app.openFile('قديم.pdf', 'reveal');
  assert.equal(notices().length, 2);
  await when(() => notices()[1].startsWith('تعذّر'));
  assert.equal(app.exportPdf(report.request), true);
  assert.equal(app.ui.latestExport, 'pdf');
  await when(() => app.ui.pdf.phase === 'preview');
  deliver(side.finish(false));
  await when(() => notices().some((n) => n.startsWith('أُلغيت المعاينة')));
  assert.deepEqual(notices(), ['تعذّر فتح الملف؛ يمكنك فتحه من مدير الملفات.', 'أُلغيت المعاينة دون حفظ تقرير.']);
});
