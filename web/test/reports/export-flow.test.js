// The PDF export as the page follows it, fed with notice sequences as the native side sends them.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { buildReport, fewerRowsPerPage } from '../../src/reports/index.js';
import {
  checkReadiness, createPdfFlow, fileNoticeKind, isBusy, layoutLocation, newestFirst, onExportNotice, onReadiness, onSilence, requestPdf,
  retryOffer,
} from '../../src/reports/exportFlow.js';
import { choiceFor, schoolState } from './fixtures.js';
import { officeState } from './office.js';

const request = buildReport('monthly', schoolState(), choiceFor('monthly')).request;

const ready = { ok: true, message: 'محرك PDF جاهز' };
const notReady = { ok: false, message: 'محرك PDF غير جاهز. يُرجى إعادة الفحص، أو إغلاق التطبيق وفتح النسخة المثبتة مجددًا.' };
const notice = (message, level, extra = {}) => ({ message, level, dataset: 'school', done: true, filename: '', phase: '', failureKind: '', ...extra });
const start = notice('يُنشأ تقرير PDF (2 صفحة) ؛ ستظهر معاينة قبل الحفظ.', 'info', { done: false });
const preview = notice('معاينة PDF جاهزة؛ اختر حفظ التقرير أو إلغاء.', 'info', { done: false, phase: 'preview' });
const saved = notice('تم حفظ التقرير بعد المعاينة؛ يظهر في ملفاتي المصدرة.', 'success', { filename: 'تقرير الحضور الشهري_2026-11-01_2026-11-30.pdf' });
const discarded = notice('أُلغيت المعاينة دون حفظ تقرير.', 'info');
const busy = notice('هناك تقرير يُجهّز حاليًا. يُرجى إكمال بعد انتهاء التصدير الجاري.', 'warn');
const layout = notice('تعذر تنسيق التقرير دون قص (صفحة 2، صف 4، خانة 7). يُرجى مراجعة الموضع في ملف Excel وتجربة فترة أقصر أو تقرير فردي. لم يُحفظ ملف ناقص. بياناتك محفوظة.', 'error', { failureKind: 'layout' });
const timeout = notice('استغرق التصدير وقتًا طويلًا. يُرجى تجربة فترة أقصر أو تقرير فردي ثم إعادة المحاولة. بياناتك محفوظة.', 'error', { failureKind: 'timeout' });

// Plays one export: the person asks for the PDF, the readiness answer (if one is asked for) and the
// notices arrive with the ids the page sent, or with `other` for a request the page did not send.
function play(flow, { readiness = ready, notices = [], force = false }) {
  const posted = [];
  const post = (m) => { if (m) posted.push(m); };
  post(requestPdf(flow, request, { force }));
  if (posted.at(-1)?.name === 'pdfReadiness') post(onReadiness(flow, { ...readiness, requestId: posted.at(-1).body.requestId, dataset: 'school' }));
  const id = posted.find((m) => m.name === 'nativeDocument')?.body.exportRequestId;
  const phases = [];
  for (const [n, other] of notices) {
    onExportNotice(flow, { ...n, requestId: other ?? id });
    phases.push(flow.phase);
  }
  return { posted, phases, names: posted.map((m) => m.name) };
}

test('recorded notice sequences end in the phase, message and details the screen shows', () => {
  const cases = [
    ['saved after the preview', { notices: [[start], [preview], [saved]] }, ['exporting', 'preview', 'saved'],
      { filename: saved.filename, level: 'success', pages: 2 }],
    ['the preview discarded', { notices: [[start], [preview], [discarded]] }, ['exporting', 'preview', 'discarded'], { level: 'info' }],
    ['refused as busy with its own id; the running export\'s notices are not ours', { notices: [[preview, 'pdf-earlier-7'], [busy], [saved, 'pdf-earlier-7']] },
      ['exporting', 'failed', 'failed'], { level: 'warn', failureKind: '', message: busy.message, filename: '' }],
    ['a layout failure names its place', { notices: [[start], [layout]] }, ['exporting', 'failed'],
      { failureKind: 'layout', location: { page: 2, row: 4, column: 7 }, retryRows: fewerRowsPerPage(request, 2) }],
    ['a notice after the end changes nothing', { notices: [[start], [discarded], [saved]] }, ['exporting', 'discarded', 'discarded'], { filename: '' }],
  ];
  for (const [what, sequence, phases, fields] of cases) {
    const flow = createPdfFlow('t');
    const run = play(flow, sequence);
    assert.deepEqual(run.names, ['pdfReadiness', 'nativeDocument'], what);
    assert.deepEqual(run.phases, phases, what);
    for (const [key, value] of Object.entries(fields)) assert.deepEqual(flow[key], value, `${what}: ${key}`);
    assert.equal(isBusy(flow), false, what);
  }
});

test('the document goes out once with a fresh id and the school dataset, and only after a ready answer', () => {
  const flow = createPdfFlow('t');
  const first = play(flow, { notices: [[start]] });
  const body = first.posted[1].body;
  assert.equal(body.dataset, 'school');
  assert.deepEqual(body.pages, request.pages);
  assert.equal(first.posted[0].body.force, undefined);
  assert.equal(requestPdf(flow, request), null, 'one export at a time');
  assert.equal(checkReadiness(flow), null, 'no readiness check while an export runs');
  onExportNotice(flow, { ...saved, requestId: body.exportRequestId });

  const second = play(flow, { notices: [] });
  assert.deepEqual(second.names, ['nativeDocument'], 'no second readiness check after a success');
  assert.notEqual(second.posted[0].body.exportRequestId, body.exportRequestId);
  onExportNotice(flow, { ...timeout, requestId: second.posted[0].body.exportRequestId });
  assert.deepEqual(play(flow, {}).names, ['pdfReadiness', 'nativeDocument'], 'an engine failure makes the next export check again');

  const forced = createPdfFlow('f');
  forced.ready = true;
  const run = play(forced, { force: true });
  assert.deepEqual(run.names, ['pdfReadiness', 'nativeDocument']);
  assert.equal(run.posted[0].body.force, true);
});

test('readiness: not ready or busy sends no document; a stale answer is ignored; the button checks on its own', () => {
  const flow = createPdfFlow('t');
  const run = play(flow, { readiness: notReady });
  assert.deepEqual(run.names, ['pdfReadiness']);
  assert.equal(flow.phase, 'failed');
  assert.equal(flow.message, notReady.message);
  assert.equal(flow.ready, false);

  const check = checkReadiness(flow);
  assert.equal(check.body.force, true);
  assert.equal(onReadiness(flow, { ...ready, requestId: 'ready-other' }), null);
  assert.equal(flow.phase, 'readiness', 'an answer to another check does not end this one');
  assert.equal(onReadiness(flow, { ...ready, requestId: check.body.requestId }), null, 'nothing waits to be exported');
  assert.equal(flow.phase, 'idle');
  assert.equal(flow.message, 'محرك PDF جاهز');
  assert.deepEqual(play(flow, {}).names, ['nativeDocument']);
});

test('an unanswered check or document lets the person try again; a late answer is still followed', () => {
  // The check gets no answer: failed, and the waiting document is dropped.
  const flow = createPdfFlow('t');
  const check = requestPdf(flow, request);
  assert.equal(onSilence(flow, 'ready-other'), false, 'the silence of another request changes nothing');
  assert.equal(onSilence(flow, check.body.requestId), true);
  assert.deepEqual([flow.phase, flow.failureKind, isBusy(flow)], ['failed', 'silent', false]);
  assert.equal(onReadiness(flow, { ...ready, requestId: check.body.requestId }), null, 'a late ready answer sends nothing');
  assert.deepEqual([flow.phase, flow.ready], ['idle', true]);

  // The document gets no first notice: failed and forgets readiness; once a notice came, silence is no failure.
  const sent = requestPdf(flow, request);
  assert.equal(sent.name, 'nativeDocument');
  assert.equal(onSilence(flow, sent.body.exportRequestId), true);
  assert.deepEqual([flow.phase, flow.ready], ['failed', false]);
  onExportNotice(flow, { ...preview, requestId: sent.body.exportRequestId });
  assert.equal(flow.phase, 'preview', 'the late preview notice is followed');
  assert.equal(onSilence(flow, sent.body.exportRequestId), false);
  onExportNotice(flow, { ...saved, requestId: sent.body.exportRequestId });
  assert.equal(flow.phase, 'saved');
});

test('layout locations: what the message names, and nothing from other numbers', () => {
  const cases = [
    ['تعذر تنسيق التقرير دون قص (صفحة 5). يُرجى…', { page: 5, row: 0, column: 0 }],
    ['تعذر تنسيق التقرير دون قص (صفحة 1، خانة 3). يُرجى…', { page: 1, row: 0, column: 3 }],
    ['تعذر تنسيق التقرير دون قص. يُرجى مراجعة الموضع في ملف Excel', { page: 0, row: 0, column: 0 }],
  ];
  for (const [message, location] of cases) assert.deepEqual(layoutLocation(message), location, message);
  const flow = createPdfFlow('t');
  play(flow, { notices: [[notice('تعذر تنسيق التقرير دون قص. لم يُحفظ ملف ناقص.', 'error', { failureKind: 'layout' })]] });
  assert.equal(flow.retryRows, 0, 'no page named: no retry offered');
});

test('file notices and the exported files list', () => {
  const cases = [
    [{ message: 'حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة.', level: 'success' }, 'managed'],
    [{ message: 'حُفظ الملف في المكان الذي اخترته.', level: 'success' }, 'saved'],
    [{ message: 'حجم الملف كبير جدًا. يُرجى تقسيم التصدير إلى فترات أصغر.', level: 'warn' }, 'too-large'],
    [{ message: 'تعذر حفظ الملف أو نسخته داخل مجلد التقارير: القرص ممتلئ', level: 'error' }, 'failed'],
    [{ message: 'حُفظت نسخة احتياطية من البيانات', level: 'success' }, ''],
    [{ ...saved, requestId: 'x' }, ''],
  ];
  for (const [payload, kind] of cases) assert.equal(fileNoticeKind(payload), kind, payload.message);
  const files = newestFirst([
    { name: 'a.pdf', ext: 'pdf', savedAt: '2026-11-02T08:00:00Z', bytes: 10 },
    { name: 'ب.XLSX', ext: 'xlsx', savedAt: '2026-12-01T08:00:00Z', bytes: 20 },
    { name: 'old.csv', ext: 'csv', savedAt: '0001-01-01T00:00:00Z' },
    { ext: 'pdf' }, null,
  ]);
  assert.deepEqual(files.map((f) => [f.name, f.bytes]), [['ب.XLSX', 20], ['a.pdf', 10], ['old.csv', 0]]);
});

// The retry under a layout failure is the report whose PDF failed: the failure keeps its own request's
// kind and choice, whatever the screen built after it, and the button stands only while the screen shows
// that report.
test('the retry after a layout failure offers the report that failed, and only while the screen shows it', () => {
  const state = officeState();
  const march = { kind: 'monthly', choice: { from: '2026-03-01', to: '2026-03-31' } };
  const april = { kind: 'monthly', choice: { from: '2026-04-01', to: '2026-04-30' } };
  const marchRequest = buildReport(march.kind, state, march.choice).request;
  const onPage1 = notice('تعذر تنسيق التقرير دون قص (صفحة 1، صف 4). لم يُحفظ ملف ناقص.', 'error', { failureKind: 'layout' });
  // Plays March's PDF (through a readiness check or straight to the document) to `ending`.
  const failed = ({ checked = true, ending = onPage1, origin = march } = {}) => {
    const flow = createPdfFlow('t');
    flow.ready = checked;
    let sent = requestPdf(flow, marchRequest, { origin });
    if (sent.name === 'pdfReadiness') sent = onReadiness(flow, { ...ready, requestId: sent.body.requestId, dataset: 'school' });
    onExportNotice(flow, { ...ending, requestId: sent.body.exportRequestId });
    return flow;
  };
  const retryMarch = { ...march, rowsPerPage: 3 }; // four rows on the failed page, a quarter fewer
  const cases = [
    ['the screen shows March', failed(), march, retryMarch],
    ['the origin waited for the readiness check', failed({ checked: false }), march, retryMarch],
    ['the screen shows April, built since as XLSX', failed(), april, null],
    ['the screen shows another kind of the same month', failed(), { ...march, kind: 'late' }, null],
    ['a field of the screen is missing', failed(), null, null],
    ['the failure named no page', failed({ ending: notice('تعذر تنسيق التقرير دون قص.', 'error', { failureKind: 'layout' }) }), march, null],
    ['the failure was not of the layout', failed({ ending: timeout }), march, null],
    ['the export was asked for without its choice', failed({ origin: null }), march, null],
  ];
  for (const [what, flow, shown, offer] of cases) assert.deepEqual(retryOffer(flow, shown), offer, what);

  // The retry goes out as March with fewer rows, and a failure of it is offered for March again.
  const flow = failed();
  const offer = retryOffer(flow, march);
  const retried = requestPdf(flow, buildReport(offer.kind, state, offer.choice, { rowsPerPage: offer.rowsPerPage }).request,
    { origin: { kind: offer.kind, choice: offer.choice } });
  assert.deepEqual([retried.body.periodStart, retried.body.periodEnd, retried.body.pages.map((p) => p.rows.length)],
    ['2026-03-01', '2026-03-31', [3, 1]]);
  onExportNotice(flow, { ...onPage1, requestId: retried.body.exportRequestId });
  assert.deepEqual(retryOffer(flow, march), { ...march, rowsPerPage: 2 });
});
