// What the page tells the person about their own actions: the approval image checks, the time of the last
// save, the backup made from the panel, the file an export wrote and the requests that nothing answers.
import test from 'node:test';
import assert from 'node:assert/strict';
import { crc32, deflateSync } from 'node:zlib';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  APPROVAL_FILE_BYTES, APPROVAL_SIDE_PIXELS, APPROVAL_STORED_BYTES, approvalDataUrl, approvalImageProblem, imageFacts,
} from '../../src/state/approvalImage.js';
import { newlySaved } from '../../src/reports/exportFlow.js';
import { appPaths, fileNote, folderNote } from '../../src/ui/openings.js';
import { FakeNative, SAVED_AT } from '../../testing/fake-native.js';
import { until, untilQuiet } from '../../testing/until.js';
import { putEmployee } from '../../src/state/store.js';
import { saveLine } from '../../src/ui/saveLine.js';
import { backupAnswer } from '../../src/state/backupCopies.js';
import { PATCH_COPY_FAILED_LEAD } from '../../src/nativeTexts.js';

// A real PNG file: signature, IHDR, one IDAT of blank grey rows, IEND.
function png(width, height) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(8 + data.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth; colour type 0 (grey), default compression, filter and interlace
  const rows = Buffer.alloc((width + 1) * height);
  return new Uint8Array(Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]));
}

// A JPEG's markers up to its frame header: SOI, APP0 (JFIF), DQT, then SOF0 or SOF2 with the size.
function jpeg(width, height, sof = 0xc0) {
  const segment = (marker, data) => Buffer.concat([Buffer.from([0xff, marker, (data.length + 2) >> 8, (data.length + 2) & 255]), data]);
  const frame = Buffer.from([8, height >> 8, height & 255, width >> 8, width & 255, 1, 1, 0x11, 0]);
  return new Uint8Array(Buffer.concat([Buffer.from([0xff, 0xd8]), segment(0xe0, Buffer.from('JFIF\0\x01\x01\0\0\x01\0\x01\0\0', 'latin1')),
    segment(0xdb, Buffer.alloc(65)), segment(sof, frame), Buffer.from([0xff, 0xda, 0, 2, 0xff, 0xd9])]));
}

test('approval images: the native side\'s limits, each refusal with its own reason', () => {
  const wide = png(5000, 1);
  assert.ok(wide.length < 1000, 'a tiny file, far under the size limit');
  const padded = (bytes, size) => { const out = new Uint8Array(size); out.set(bytes); return out; };
  const cases = [
    ['a 5000 px wide PNG', wide, /^أبعاد الصورة 5000 × 1: عرضها 5000 بكسل، والحد 4096 بكسلًا لكل جانب\./],
    ['a 4096 x 4096 PNG', png(4096, 4096), null],
    ['a JPEG of 1000 x 500', jpeg(1000, 500), null],
    ['a progressive JPEG 300 x 5000', jpeg(300, 5000, 0xc2), /ارتفاعها 5000 بكسل/],
    ['a JPEG 4097 x 4097', jpeg(4097, 4097), /عرضها 4097 بكسلًا وارتفاعها 4097 بكسلًا،/],
    ['2,000,000 bytes', padded(png(10, 10), 2000000), null],
    ['2,000,001 bytes', padded(png(10, 10), 2000001), /^حجم الملف 2,000,001 بايت، والحد 2,000,000 بايت \(ميغابايتان\)\./],
    ['a GIF', new TextEncoder().encode('GIF89a\x01\0\x01\0'), /ليس صورة PNG أو JPEG/],
    ['an empty file', new Uint8Array(0), /فارغ/],
    ['a PNG cut short', png(10, 10).slice(0, 20), /تعذّرت قراءة أبعاد الصورة/],
    ['a JPEG without a frame header', jpeg(10, 10).slice(0, 40), /تعذّرت قراءة أبعاد الصورة/],
  ];
  for (const [name, bytes, reason] of cases) {
    const problem = approvalImageProblem(bytes);
    if (reason) assert.match(problem, reason, name);
    else assert.equal(problem, '', name);
  }
  // The data URL's type is the file's own, whatever its name says.
  assert.deepEqual(imageFacts(jpeg(640, 480)), { type: 'jpeg', width: 640, height: 480 });
  assert.equal(approvalDataUrl(jpeg(1, 1), 'QUJD'), 'data:image/jpeg;base64,QUJD');
  assert.equal(approvalDataUrl(png(1, 1), 'QUJD'), 'data:image/png;base64,QUJD');
});

// The limits as the page checks them, as the native side applies them, and as the README tells them.
test('the approval image limits are one set of numbers in the page, the application and the README', () => {
  const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
  const header = readFileSync(join(root, 'app/ApprovalImages.h'), 'utf8');
  const nativeOf = (name) => Number(new RegExp(`constexpr [\\w:]+ ${name} = ([\\d']+);`).exec(header)?.[1].replaceAll("'", ''));
  assert.equal(nativeOf('kLargestPicture'), APPROVAL_FILE_BYTES);
  assert.equal(nativeOf('kLargestSide'), APPROVAL_SIDE_PIXELS);
  assert.equal(nativeOf('kLargestStoredPng'), APPROVAL_STORED_BYTES);
  const readme = readFileSync(join(root, 'README.md'), 'utf8').replace(/\s+/g, ' ');
  const grouped = (n) => n.toLocaleString('en-US');
  assert.ok(readme.includes(`a PNG or JPEG picture of at most ${grouped(APPROVAL_FILE_BYTES)} bytes and ` +
    `${grouped(APPROVAL_SIDE_PIXELS)} pixels a side, stored as a PNG of at most ${grouped(APPROVAL_STORED_BYTES)} bytes`),
  'the README names the three limits of an approval image');
});

test('the file an export wrote is found in the list sent after it, never guessed', () => {
  const before = [{ name: 'a.csv', savedAt: '2026-01-01T08:00:00Z' }, { name: 'b.xlsx', savedAt: '2026-01-01T07:00:00Z' }];
  const cases = [
    ['a new name', [{ name: 'كشف مارس.xlsx', savedAt: '2026-01-02T08:00:00Z' }, ...before], 'كشف مارس.xlsx'],
    ['a name the folder made unique', [{ name: 'a-1.csv', savedAt: '2026-01-02T08:00:00Z' }, ...before], 'a-1.csv'],
    ['a file replaced in the reports folder', [{ name: 'a.csv', savedAt: '2026-01-02T08:00:00Z' }, before[1]], 'a.csv'],
    ['nothing new', before, ''],
    ['two new files', [{ name: 'x.csv', savedAt: '1' }, { name: 'y.csv', savedAt: '2' }, ...before], ''],
  ];
  for (const [name, after, expected] of cases) assert.equal(newlySaved(before, after), expected, name);
});

test('requests that nothing answers say where to look', () => {
  const paths = appPaths({ location: '/home/u/.local/share/QuorvelReportsGeneral/Backups' });
  assert.deepEqual(paths, {
    backups: '/home/u/.local/share/QuorvelReportsGeneral/Backups',
    reports: '/home/u/.local/share/QuorvelReportsGeneral/Reports',
    log: '/home/u/.local/share/QuorvelReportsGeneral/ExportDiagnostics.log',
  });
  assert.match(folderNote('log', paths), /^طُلب من مدير الملفات إظهار سجل التشخيص\..*\u2066\/home\/u\/\.local\/share\/QuorvelReportsGeneral\/ExportDiagnostics\.log\u2069$/);
  assert.match(folderNote('reports', appPaths(null)), /فافتحه من مدير الملفات\.$/, 'without the status no path is made up');
  assert.match(fileNote('كشف.pdf', 'open', paths), /«إظهار في المجلد»/);
  assert.match(fileNote('كشف.pdf', 'reveal', paths), /QuorvelReportsGeneral\/Reports/);
});

// --- the page's roads, through the real bridge, against the stand-in native side ---

const stored = () => ({
  settings: { educationOffice: 'إدارة', school: 'مدرسة', attendanceOfficer: 'أ', principal: 'ب', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
  dailySchedules: {},
  employees: [{ id: 'e1', name: 'أحمد', national: '1234567890', job: 'معلم' }],
  records: [],
  sourceArchives: [],
});

// The page with every message handler; `answer(name, body)` may give replies [[function, payload], …].
async function startPage(native, answer = () => null, { memory } = {}) {
  const posted = [];
  let travelling = 0; // replies on their way to the page
  globalThis.window = globalThis;
  const names = ['saveState', 'beginStatePatch', 'statePatchPart', 'commitStatePatch', 'loadStatePage', 'loadStateFragment',
    'finishPagedLoad', 'backupNow', 'backupFolder', 'reportsFolder', 'listReports', 'openReport', 'pdfDiagnostics', 'nativeExport',
    'prepareMonthPurge'];
  globalThis.webkit = { messageHandlers: Object.fromEntries(names.map((name) => [name, {
    postMessage(body) {
      posted.push([name, structuredClone(body)]);
      const native1 = native.handle(name, body);
      const replies = answer(name, body) || (native1 ? [native1] : []);
      travelling += replies.length;
      replies.forEach(([fn, payload], i) => setTimeout(() => { travelling -= 1; window[fn](structuredClone(payload)); }, 1 + i));
    },
  }])) };
  const { createApp } = await import('../../src/page.js?' + Math.random());
  const reloads = [];
  const app = createApp({ confirm: () => true, alert: () => {}, reload: () => reloads.push(true), saveDelay: 0, headerWait: 50, memory });
  app.start();
  const [name, header] = native.startLoad();
  window[name](header); // the stand-in's header gives the time of the last save stored
  await until(() => app.ui.phase !== 'loading', 'the end of the load');
  // At rest: no reply on its way and no save road open.
  const atRest = () => untilQuiet(() => travelling === 0 && !app.saver?.road && !app.ui.saving, 'the page at rest');
  return { app, posted, atRest, reloads };
}

// The window's session storage: it outlives a reload of the page.
function sessionMemory() {
  const items = new Map();
  return { getItem: (k) => (items.has(k) ? items.get(k) : null), setItem: (k, v) => items.set(k, String(v)), removeItem: (k) => items.delete(k) };
}

test('"last save" is the time of a change saved from this page, not of the stored data or the load\'s fixes', async () => {
  for (const [name, state] of [['a sound state', stored()], ['a state the load puts right', { ...stored(), settings: {} }]]) {
    const native = new FakeNative(state, 2);
    const { app, posted, atRest } = await startPage(native);
    await atRest();
    assert.equal(app.ui.phase, 'ready', name);
    assert.equal(app.ui.lastSavedAt, '', name + ': nothing changed since opening');
    if (name === 'a state the load puts right') assert.ok(posted.some(([n]) => n === 'beginStatePatch'), 'the fixes were saved');
    putEmployee(app.store, { id: 'e2', name: 'سالم', national: '1234567891', job: 'وكيل' });
    await atRest();
    assert.equal(app.ui.lastSavedAt, '2026-01-02T00:00:00Z', name + ': the save of the change is shown with its stored time');
  }
});

test('a backup asked for from the panel is shown with the figures read at load, and a failure too', async () => {
  const native = new FakeNative(stored(), 2);
  let reply = 'حُفظت نسخة احتياطية من البيانات';
  const { app, posted, atRest } = await startPage(native, (name) => (name === 'backupNow'
    ? [['receiveNativePDFStatus', { message: reply, level: reply.startsWith('حُفظت') ? 'success' : 'error' }]] : null));
  window.receiveNativeBackupStatus({ count: 0, lastBackup: '', location: '/d/QuorvelReportsGeneral/Backups' });
  assert.ok(app.ui.backupStatusAt, 'the time the figures were read is kept');
  // The same text without a request of this page (another page's) is not taken as this panel's answer.
  window.receiveNativePDFStatus({ message: reply, level: 'success' });
  assert.equal(app.ui.backupMade, null);

  app.backupNow();
  app.backupNow(); // a second click while the first is under way sends nothing
  assert.equal(app.ui.backingUp, true);
  await atRest();
  assert.equal(posted.filter(([n]) => n === 'backupNow').length, 1);
  assert.equal(app.ui.backingUp, false);
  assert.equal(app.ui.backupMade.count, 1);
  assert.ok(app.ui.notices.some((n) => n.message === reply && n.level === 'success'), 'the notice is still shown');

  // A failure, and a refusal in other words, end the request and are shown as its answer.
  for (const text of ['تعذّر إنشاء النسخة الاحتياطية', 'قاعدة البيانات غير جاهزة للنسخ']) {
    reply = text;
    app.backupNow();
    await atRest();
    assert.equal(app.ui.backingUp, false, text);
    assert.equal(app.ui.backupMade.count, 1);
    assert.equal(app.ui.backupMade.failure, text);
    assert.ok(app.ui.backupMade.failedAt >= app.ui.backupMade.at);
  }

  // Figures read again (a new load) replace what the page added.
  window.receiveNativeBackupStatus({ count: 2, lastBackup: '2026-01-02T00:00:00Z' });
  assert.equal(app.ui.backupMade, null);
});

// The panel's answer says what holds now: a failed backup now stands until something later made or checked a
// copy (a save whose copies went through, a verification that passed, a month purge's copy), and is then told as
// past, with the first of these; a save warned that its copies failed, a failed save or a failed verification
// answer nothing.
test('a failed backup now is told until a later save, verification or purge shows the copies going through', async () => {
  const native = new FakeNative({ ...stored(), records: [{ employeeId: 'e1', date: '2025-03-01', status: 'present' }] }, 2);
  const failure = 'تعذّر إنشاء النسخة الاحتياطية: يوجد ملف في مكان مجلد من المسار';
  let copies = 'fail'; // the copies of a save: 'fail' (warned before the answer), 'pass', or 'refused' (no save)
  let verified = false;
  const { app, atRest } = await startPage(native, (name, body) => {
    if (name === 'backupNow' && body.action === 'verify') {
      return [['receiveNativeBackupVerification', verified ? { ok: true, employees: 1, records: 1, at: '2026-01-03T00:00:00Z', mode: 'school', requestId: body.requestId }
        : { ok: false, error: 'لا توجد نسخة', mode: 'school', requestId: body.requestId }]];
    }
    if (name === 'backupNow') return [['receiveNativePDFStatus', { message: failure, level: 'error' }]];
    if (name === 'beginStatePatch' && copies === 'refused') {
      native.patch = null;
      return [['receiveNativeSaveStatus', { mode: 'school', requestId: body.requestId, ok: false, error: 'تعذر الحفظ: ' + failure.split(': ')[1] }]];
    }
    if (name === 'commitStatePatch' && copies === 'fail') {
      return [['receiveNativePDFStatus', { message: PATCH_COPY_FAILED_LEAD + 'يوجد ملف في مكان مجلد من المسار', level: 'warn' }],
        ['receiveNativeSaveStatus', { mode: 'school', requestId: body.requestId, ok: true, revision: native.revision, savedAt: '2026-01-02T00:00:00Z' }]];
    }
    return null;
  });
  window.receiveNativeBackupStatus({ count: 3, lastBackup: '2026-01-01T00:00:00Z', location: '/d/QuorvelReportsGeneral/Backups' });
  let edits = 0;
  const edit = async () => {
    edits += 1;
    putEmployee(app.store, { id: 'e' + (edits + 1), name: 'مُوَظَّفٌ ' + edits, national: String(1234567890 + edits), job: 'معلم' });
    await atRest();
  };
  const failNow = async () => { app.backupNow(); await atRest(); };
  const answer = () => backupAnswer(app.ui.backupMade);

  await failNow();
  assert.deepEqual({ ...answer(), at: '' }, { kind: 'failed', at: '', failure });
  await edit(); // stored, its copies warned failed
  assert.equal(answer().kind, 'failed', 'a save whose copies failed answers nothing');
  copies = 'refused';
  await edit();
  assert.ok(app.ui.saveError, 'the save was refused');
  assert.equal(answer().kind, 'failed', 'a refused save answers nothing');
  app.verifyBackup();
  await atRest();
  assert.equal(answer().kind, 'failed', 'a failed verification answers nothing');

  copies = 'pass';
  app.saveNow();
  await atRest();
  const afterSave = answer();
  assert.equal(afterSave.kind, 'since');
  assert.equal(afterSave.since.why, 'save');
  assert.ok(afterSave.since.at > afterSave.failedAt);
  await edit();
  assert.deepEqual(answer(), afterSave, 'the first of them is told, and stays');

  await failNow();
  assert.equal(answer().kind, 'failed', 'a new failure stands again');
  verified = true;
  app.verifyBackup();
  await atRest();
  assert.equal(answer().since.why, 'verify');

  await failNow();
  app.purgeMonth('2025-03');
  await until(() => app.ui.purge === null, 'the end of the purge');
  await atRest();
  assert.deepEqual([answer().kind, answer().since.why, answer().since.month], ['since', 'purge', '2025-03']);
});

test('an export names the file as written and its copy learned from the reports list; the suggested name is not claimed', async () => {
  const native = new FakeNative(stored(), 2);
  const files = [{ name: 'قديم.csv', ext: 'csv', savedAt: '2026-01-01T00:00:00Z', bytes: 3 }];
  let save = null; // what the person does in the save panel: [kind, the name typed]
  const { app, posted, atRest } = await startPage(native, (name) => {
    if (name === 'listReports') return [['receiveExportedFiles', { mode: 'school', files: structuredClone(files) }]];
    if (name !== 'nativeExport' || !save) return null;
    if (save[0] === 'elsewhere') return [['receiveNativePDFStatus', { message: 'حُفظ الملف في المكان الذي اخترته.', level: 'success', filename: save[1] }]];
    if (save[0] === 'copy-failed') return [['receiveNativePDFStatus', { message: 'تعذر حفظ الملف أو نسخته داخل مجلد التقارير: لا توجد مساحة كافية.', level: 'error', filename: save[1] }]];
    files.unshift({ name: save[1].split('/').pop(), ext: 'csv', savedAt: '2026-03-01T00:00:00Z', bytes: 9 });
    return [['receiveExportedFiles', { mode: 'school', files: [...files] }],
      ['receiveNativePDFStatus', { message: 'حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة.', level: 'success', filename: save[1] }]];
  });
  const report = { request: { title: 'كشف الحضور', periodStart: '2026-02-01', periodEnd: '2026-02-28' }, tables: [{ headers: ['م'], rows: [['1']] }] };

  save = ['managed', '/home/u/حضور فبراير للمدير.csv'];
  assert.equal(app.exportReportFile(report, 'csv'), '');
  assert.equal(posted.findIndex(([n]) => n === 'listReports') < posted.findIndex(([n]) => n === 'nativeExport'), true);
  await atRest();
  assert.equal(app.ui.fileExport.phase, 'managed');
  assert.equal(app.ui.fileExport.savedName, 'حضور فبراير للمدير.csv');
  assert.equal(app.ui.fileExport.written, '/home/u/حضور فبراير للمدير.csv');

  save = ['elsewhere', '/home/u/late2.json'];
  app.exportReportFile(report, 'csv');
  assert.equal(app.ui.fileExport.written, '', 'nothing is claimed before the native side answers');
  await atRest();
  assert.equal(app.ui.fileExport.phase, 'saved');
  assert.equal(app.ui.fileExport.savedName, '', 'no copy among the exported files: none is named');
  assert.equal(app.ui.fileExport.written, '/home/u/late2.json', 'the file as written is named');

  // The file was written but its copy among the exported files failed: the failure names the file that is there.
  save = ['copy-failed', '/home/u/b.csv'];
  app.exportReportFile(report, 'csv');
  await atRest();
  assert.equal(app.ui.fileExport.phase, 'failed');
  assert.equal(app.ui.fileExport.written, '/home/u/b.csv');
});

test('opening a folder, the log or a file tells that it was asked for and where to look', async () => {
  const native = new FakeNative(stored(), 2);
  const { app, posted } = await startPage(native);
  window.receiveNativeBackupStatus({ location: '/d/QuorvelReportsGeneral/Backups' });
  app.openFolder('backups');
  app.openFolder('log');
  app.openFile('كشف.pdf', 'reveal');
  assert.deepEqual(posted.filter(([n]) => ['backupFolder', 'pdfDiagnostics', 'openReport'].includes(n)),
    [['backupFolder', { mode: 'school' }], ['pdfDiagnostics', {}], ['openReport', { mode: 'school', name: 'كشف.pdf', action: 'reveal' }]]);
  const notes = app.ui.notices.slice(-3);
  assert.deepEqual(notes.map((n) => n.level), ['info', 'info', 'info']);
  assert.match(notes[0].message, /\/d\/QuorvelReportsGeneral\/Backups/);
  assert.match(notes[1].message, /\/d\/QuorvelReportsGeneral\/ExportDiagnostics\.log/);
  assert.ok(notes.every((n) => n.keep > 8000), 'a path stays long enough to be read');
});

test('after a restore the page, read again, says that the data was restored and when, until a change of its own is saved', async () => {
  const memory = sessionMemory();
  const native = new FakeNative(stored(), 2);
  const first = await startPage(native, () => null, { memory });
  await first.atRest();
  assert.deepEqual(saveLine(first.app.ui), { kind: 'unchanged', text: 'لا تغييرات منذ فتح التطبيق', at: '' });
  const backup = { ...stored(), employees: [{ id: 'e7', name: 'خالد', national: '1234567899', job: 'معلم' }] };
  assert.equal(first.app.restoreFrom(JSON.stringify(backup)), '');
  await until(() => first.reloads.length === 1, 'the page read again after the restore');

  const again = await startPage(native, () => null, { memory });
  await again.atRest();
  assert.deepEqual(saveLine(again.app.ui), { kind: 'restored', text: 'استُعيدت البيانات من نسخة احتياطية: ', at: '2026-01-02T00:00:00Z' });
  putEmployee(again.app.store, { id: 'e8', name: 'سالم', national: '1234567891', job: 'وكيل' });
  await again.atRest();
  assert.equal(saveLine(again.app.ui).kind, 'saved', 'a later save of the page is the newer news');

  // The restore is told once: a page opened later in the same window tells the last save instead.
  const later = await startPage(native, () => null, { memory });
  await later.atRest();
  assert.deepEqual(saveLine(later.app.ui), { kind: 'saved', text: 'آخر حفظ: ', at: SAVED_AT });
});

// The page's web process may end (a crash, the kernel's OOM killer) and the window load the page again: the
// new page has seen no save of its own, but the window's session storage outlives it.
test('a page loaded again in the same window tells the last save when anything was saved since the application opened', async () => {
  const name = 'عَبْدُ الرَّحْمَٰنِ بْنُ سُلَيْمَانَ بْنِ عَبْدِ الْعَزِيزِ بْنِ خَالِدِ بْنِ سَعِيدٍ الْبُوسَعِيدِيُّ';
  // what, whether the first page saves a change, whether the page is loaded again in the same window
  const cases = [
    ['a change saved, then the page loaded again', true, true, { kind: 'saved', text: 'آخر حفظ: ', at: SAVED_AT }],
    ['nothing saved, then the page loaded again', false, true, { kind: 'unchanged', text: 'لا تغييرات منذ فتح التطبيق', at: '' }],
    ['a change saved, then the application opened anew', true, false, { kind: 'unchanged', text: 'لا تغييرات منذ فتح التطبيق', at: '' }],
  ];
  for (const [what, change, sameWindow, line] of cases) {
    const native = new FakeNative(stored(), 2);
    const memory = sessionMemory();
    const first = await startPage(native, () => null, { memory });
    await first.atRest();
    if (change) {
      putEmployee(first.app.store, { id: 'e2', name, national: '1234567891', job: 'وكيل' });
      await first.atRest();
      assert.equal(saveLine(first.app.ui).kind, 'saved', what);
    }
    const again = await startPage(native, () => null, { memory: sameWindow ? memory : sessionMemory() });
    await again.atRest();
    assert.deepEqual(saveLine(again.app.ui), line, what);
  }
});

test('the copies a month purge and a backup now made are told beside the figures read at opening', async () => {
  const native = new FakeNative({ ...stored(), records: [{ employeeId: 'e1', date: '2025-03-01', status: 'present' }] }, 2);
  const { app, atRest } = await startPage(native, (name, body) => {
    if (name === 'prepareMonthPurge') return [['receiveNativeMonthPurgeReady', { mode: 'school', token: body.token, ok: true }]];
    if (name === 'backupNow') return [['receiveNativePDFStatus', { message: 'حُفظت نسخة احتياطية من البيانات', level: 'success' }]];
    return null;
  });
  window.receiveNativeBackupStatus({ count: 3, lastBackup: '2026-01-01T00:00:00Z', location: '/d/QuorvelReportsGeneral/Backups' });
  app.purgeMonth('2025-03');
  await until(() => app.ui.purge === null, 'the end of the purge');
  await atRest();
  assert.deepEqual(app.ui.backupMade.copies.map((c) => [c.why, c.month]), [['purge', '2025-03']]);
  app.backupNow();
  await atRest();
  assert.deepEqual(app.ui.backupMade.copies.map((c) => c.why), ['purge', 'now']);
  assert.ok(app.ui.backupMade.copies.every((c) => c.at >= app.ui.backupStatusAt), 'each copy is newer than the figures');

  // A purge refused before its copy was made adds none, and removes nothing.
  const kept = new FakeNative({ ...stored(), records: [{ employeeId: 'e1', date: '2025-03-01', status: 'present' }] }, 2);
  const refused = await startPage(kept, (name, body) => (name === 'prepareMonthPurge'
    ? [['receiveNativeMonthPurgeReady', { mode: 'school', token: body.token, ok: false, error: 'قاعدة البيانات غير جاهزة للنسخ قبل الحذف' }]] : null));
  refused.app.purgeMonth('2025-03');
  await until(() => refused.app.ui.purge === null, 'the end of the refused purge');
  await refused.atRest();
  assert.equal(refused.app.ui.backupMade, null);
  assert.deepEqual([refused.app.store.state.records.length, kept.state().records.length], [1, 1]);
  assert.ok(!refused.posted.some(([n]) => n === 'beginStatePatch' || n === 'saveState'), 'no save follows');
});
