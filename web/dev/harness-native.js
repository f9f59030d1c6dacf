// A stand-in for the native side in an ordinary browser, for looking at the page without the application:
// node scripts/bundle.js OUT/harness-native.js dev/harness-native.js, then open dev/harness.html from OUT.
// It serves a synthetic school (no real people) from memory and answers the page's messages.

import { FakeNative } from '../testing/fake-native.js';
import { runScenario } from './scenario.js';

const FIRST = ['أحمد', 'سالم', 'خالد', 'عبدالله', 'فهد', 'ناصر', 'سعد', 'ماجد', 'يوسف', 'عمر', 'إبراهيم', 'طارق', 'بندر', 'حمد'];
const LAST = ['الشمري', 'العتيبي', 'القحطاني', 'الحربي', 'الزهراني', 'الغامدي', 'الدوسري', 'المطيري'];
const JOBS = ['معلم', 'وكيل', 'مرشد طلابي', 'محضر مختبر', 'إداري'];

function sampleState() {
  const employees = Array.from({ length: 41 }, (_, i) => ({
    id: 'emp-demo-' + i,
    name: FIRST[i % FIRST.length] + ' ' + FIRST[(i * 5 + 3) % FIRST.length] + ' ' + LAST[i % LAST.length],
    national: String(1012345600 + i * 7),
    job: JOBS[i % JOBS.length],
    specialty: i % 3 ? 'رياضيات' : 'لغة عربية',
  }));
  const today = new Date().toISOString().slice(0, 10);
  const records = employees.slice(0, 30).map((e, i) => ({
    employeeId: e.id, date: today, status: i % 9 === 4 ? 'late' : i % 11 === 7 ? 'absent' : 'present',
    arrival: i % 11 === 7 ? undefined : i % 9 === 4 ? '07:18' : '06:50', lateMinutes: i % 9 === 4 ? 18 : 0, source: 'manual',
  })).map((r) => JSON.parse(JSON.stringify(r)));
  records[2] = { ...records[2], status: 'permission', permission: { type: 'official', intervals: [{ from: '09:00', to: '10:30' }] } };
  records[5] = { employeeId: records[5].employeeId, date: today, status: 'leave', leaveType: 'sick', lateMinutes: 0, source: 'manual' };
  return {
    settings: { educationOffice: 'الإدارة العامة للتعليم', school: 'مدرسة تجريبية المتوسطة', attendanceOfficer: 'مسؤول الحضور', principal: 'مدير المدرسة', schedule: { assembly: '06:45', start: '07:00', end: '13:30' } },
    dailySchedules: {},
    employees,
    records,
    sourceArchives: [],
  };
}

// #stress: the storage self-test's stress state (41 employees, 21,320 records over 520 days).
function stressState() {
  const employees = Array.from({ length: 41 }, (_, i) => ({ id: 'synthetic-' + (i + 1), name: 'اختبار آلي ' + (i + 1), national: String(1100000000 + i), job: 'معلم' }));
  const records = [];
  for (let day = 0; day < 520; day++) {
    const date = new Date(1600000000000 + day * 86400000).toISOString().slice(0, 10);
    for (let n = 1; n <= 41; n++) records.push({ employeeId: 'synthetic-' + n, date, status: n % 11 === 0 ? 'absent' : 'present', arrival: '07:00', departure: '13:30' });
  }
  return { settings: { school: 'synthetic' }, employees, records, sourceArchives: [] };
}

const native = new FakeNative(location.hash === '#stress' ? stressState() : sampleState(), 12);
window.__posted = [];

const channel = new MessageChannel();
const queue = [];
channel.port1.onmessage = () => queue.shift()();
function deliver(task) {
  queue.push(task);
  channel.port2.postMessage(0);
}

function reply(name, payload) {
  // Nested timers are clamped to 4 ms; the stress run hands replies over as tasks of a message channel, the
  // way the web view delivers evaluated scripts, so that the clamping is not what gets measured.
  if (location.hash === '#stress') deliver(() => window[name](payload));
  else setTimeout(() => window[name] && window[name](payload), 5);
}

const notice = (message, level) => reply('receiveNativePDFStatus', { message, level });
const status = () => reply('receiveNativeBackupStatus', { databaseBytes: 2400000, freeBytes: 81000000000, count: 6, quickLimit: 0, monthlyCount: 2, yearlyCount: 1, lastBackup: new Date().toISOString().replace(/\.\d+Z$/, 'Z'), location: '/home/office/.local/share/QuorvelReportsGeneral/Backups', mode: 'school', engine: 'SQLite' });
const images = {};

// The reports folder and the PDF engine of the stand-in. `pdfMode` (from the address: #reports:layout)
// chooses how an export ends: save (the person saves the preview), discard, layout, busy or not-ready.
const stamp = (minutesAgo) => new Date(Date.now() - minutesAgo * 60000).toISOString().replace(/\.\d+Z$/, 'Z');
const files = [
  { name: 'تقرير الحضور الشهري_2026-11-01_2026-11-30.pdf', ext: 'pdf', savedAt: stamp(2900), bytes: 412330 },
  { name: 'كشف التأخير_2026-11-01_2026-11-30.xlsx', ext: 'xlsx', savedAt: stamp(1500), bytes: 18422 },
  { name: 'تقرير الحضور اليومي_2026-12-01.csv', ext: 'csv', savedAt: stamp(45), bytes: 3310 },
];
const [, pdfMode = 'save'] = location.hash.slice(1).split(':');
const sendFiles = () => reply('receiveExportedFiles', { mode: 'school', files: files.map((f) => ({ ...f })) });
const exportNotice = (body, message, level, extra = {}) => reply('receiveNativePDFStatus', {
  message, level, requestId: String(body.exportRequestId || '').slice(0, 120), dataset: body.dataset || 'school',
  done: true, filename: '', phase: '', failureKind: '', ...extra });

function nativeDocument(body) {
  if (pdfMode === 'busy') return exportNotice(body, 'هناك تقرير يُجهّز حاليًا. يُرجى إكمال بعد انتهاء التصدير الجاري.', 'warn');
  const pages = Array.isArray(body.pages) ? body.pages.length : 0;
  exportNotice(body, 'يُنشأ تقرير PDF (' + pages + ' صفحة) ؛ ستظهر معاينة قبل الحفظ.', 'info', { done: false });
  setTimeout(() => {
    if (pdfMode === 'layout' && !(body.pages[0].rows && body.pages[0].rows.length < 20)) {
      return exportNotice(body, 'تعذر تنسيق التقرير دون قص (صفحة 1، صف 4، خانة 2). يُرجى مراجعة الموضع في ملف Excel وتجربة فترة أقصر أو تقرير فردي. لم يُحفظ ملف ناقص. بياناتك محفوظة.', 'error', { failureKind: 'layout' });
    }
    exportNotice(body, 'معاينة PDF جاهزة؛ اختر حفظ التقرير أو إلغاء.', 'info', { done: false, phase: 'preview' });
    setTimeout(() => {
      if (pdfMode === 'discard') return exportNotice(body, 'أُلغيت المعاينة دون حفظ تقرير.', 'info');
      const name = String(body.title).replace(/[/:]/g, '-') + '_' + body.periodStart + '_' + body.periodEnd + '.pdf';
      files.unshift({ name, ext: 'pdf', savedAt: stamp(0), bytes: 180000 + pages * 21000 });
      sendFiles();
      exportNotice(body, 'تم حفظ التقرير بعد المعاينة؛ يظهر في ملفاتي المصدرة.', 'success', { filename: name });
    }, 1500);
  }, 700);
}

const names = ['approvalAsset', 'schoolWebsite', 'saveState', 'beginStatePatch', 'statePatchPart', 'commitStatePatch', 'loadStatePage', 'cancelPagedLoad', 'loadStateFragment', 'finishPagedLoad', 'pdfReadiness', 'nativeDocument', 'nativeExport', 'prepareMonthPurge', 'backupNow', 'backupFolder', 'reportsFolder', 'listReports', 'openReport', 'pdfDiagnostics'];
const handlers = {};
for (const name of names) {
  handlers[name] = {
    postMessage(body) {
      window.__posted.push([name, body]);
      const answer = native.handle(name, body);
      if (answer) {
        reply(answer[0], answer[1]);
        if (answer[0] === 'receiveNativePagedComplete') { status(); reply('receiveApprovalAssets', { mode: 'school', images }); }
        return;
      }
      if (name === 'backupNow' && body.action === 'verify') {
        setTimeout(() => reply('receiveNativeBackupVerification', { ok: true, employees: native.items.employees.size, records: native.items.records.size, at: new Date().toISOString().replace(/\.\d+Z$/, 'Z'), mode: 'school', requestId: body.requestId }), 600);
      } else if (name === 'backupNow') notice('حُفظت نسخة احتياطية من البيانات', 'success');
      else if (name === 'nativeExport') {
        const ext = (body.name.split('.').pop() || '').toLowerCase();
        if (!['pdf', 'xlsx', 'csv'].includes(ext)) notice('حُفظ الملف في المكان الذي اخترته.', 'success');
        else {
          files.unshift({ name: body.name, ext, savedAt: stamp(0), bytes: Math.floor(body.base64.length * 0.75) });
          sendFiles();
          notice('حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة.', 'success');
        }
      } else if (name === 'pdfReadiness') {
        setTimeout(() => reply('receivePDFReadiness', { requestId: body.requestId, dataset: body.dataset, ok: pdfMode !== 'not-ready',
          message: pdfMode === 'not-ready' ? 'محرك PDF غير جاهز. يُرجى إعادة الفحص، أو إغلاق التطبيق وفتح النسخة المثبتة مجددًا.' : 'محرك PDF جاهز' }), 400);
      } else if (name === 'nativeDocument') nativeDocument(body);
      else if (name === 'listReports') sendFiles();
      else if (name === 'approvalAsset') {
        if (body.remove) delete images[body.key]; else images[body.key] = body.data;
        reply('receiveApprovalStatus', { mode: 'school', key: body.key, data: body.remove ? '' : body.data });
      }
    },
  };
}
window.webkit = { messageHandlers: handlers };

window.addEventListener('load', () => {
  if (location.hash === '#blocked') notice('تعذر ترحيل أو قراءة قاعدة المدرسة؛ تم منع الكتابة فوق البيانات القديمة.', 'error');
  else {
    const [name, header] = native.startLoad();
    reply(name, header);
  }
  status();
  reply('receiveApprovalAssets', { mode: 'school', images });
});

// #staff, #settings, … opens that screen once the page is ready (for screenshots); #reports:MODE:ACTION:KIND
// also chooses the report kind and presses the export-ACTION button (pdf, xlsx, csv).
window.addEventListener('load', () => {
  const [key, , action, kind] = location.hash.slice(1).split(':');
  if (key === 'stress') {
    // Time from the header to a drawn screen with the whole state in the page (the stand-in's own work
    // of reading and serialising pages included).
    const started = performance.now();
    const timer = setInterval(() => {
      if (!document.querySelector('.overlay.shown') && document.querySelector('tr[data-employee]')) {
        clearInterval(timer);
        const pre = document.createElement('pre');
        pre.id = 'scenario-result';
        pre.textContent = 'ready after ' + Math.round(performance.now() - started) + ' ms';
        console.log(pre.textContent);
        document.body.append(pre);
      }
    }, 5);
  } else if (key === 'scenario') {
    runScenario(native).catch((e) => ['FAIL ' + e.message + ' ' + (e.stack || '').split('\n').slice(0, 3).join(' ')]).then((lines) => {
      const pre = document.createElement('pre');
      pre.id = 'scenario-result';
      pre.textContent = lines.join('\n');
      document.body.append(pre);
    });
  } else if (key) {
    setTimeout(() => {
      const b = document.getElementById('nav-' + key);
      if (b) b.click();
      const tile = kind && document.querySelector(`input[name="report-kind"][value="${kind}"]`);
      if (tile) { tile.checked = true; tile.dispatchEvent(new Event('change')); }
      const go = action && document.getElementById('export-' + action);
      if (go) go.click();
    }, 300);
  }
});
