// The page's application object, composed from its roads (roads/): the paged load, the saves, the month
// purge, the restore, the PDF and file exports, the backups. Screens call the actions here and redraw from
// `app.store` and `app.ui`; the state and report modules stay pure and the bridge is the only door to the
// native side.

import * as bridge from './bridge.js';
import { createLoader } from './state/load.js';
import { createStore } from './state/store.js';
import { ANSWER_WAIT_MS, createPdfFlow, isExportNotice } from './reports/exportFlow.js';
import { createLoading, HEADER_WAIT_MS } from './roads/loading.js';
import { createSaving, SAVE_DELAY_MS } from './roads/saving.js';
import { createMonthPurge } from './roads/monthPurge.js';
import { createRestore } from './roads/restore.js';
import { createPdfExport } from './roads/pdfExport.js';
import { createFileExports } from './roads/fileExports.js';
import { createBackups } from './roads/backups.js';
import { appPaths, fileNote, folderNote } from './ui/openings.js';
import { PLACE_NOTE_KEEP_MS, withNotice } from './ui/notices.js';
import { REPORT_NOT_OPENED, REPORT_UNAVAILABLE } from './nativeTexts.js';

export const NOTICE_KEEP_MS = 8000;

// Where a restore leaves word for the page that is read after it: the window's session storage outlives
// the reload.
function sessionMemory() {
  try {
    return window.sessionStorage || null;
  } catch {
    return null; // storage refused: the restore is then not told after the reload
  }
}

function createUi() {
  return {
    phase: bridge.nativeAvailable() ? 'loading' : 'outside', // loading | ready | failed | outside | restoring
    loadError: '',
    blocked: false,
    saving: false,
    saveError: '',
    saveAction: '',
    lastSavedAt: '', // the last save of a change made on this page, or before it in this run of the application ('' for none)
    restoredAt: '', // when the backup was restored that this page was read again after ('' for none)
    openedVersion: 0, // the store's version once the load was in: later versions are the person's changes
    backupStatus: null,
    backupStatusAt: '', // when the backup status arrived (the native side reads it then)
    backingUp: false, // a backup now asked for and not yet answered
    backupMade: null, // {count, at, failedAt, failure, copies, checked}: copies made from here since the status was read
    verification: null,
    verifying: '',
    purge: null, // {month, token, phase: 'preparing' | 'saving'}
    approvals: { attendance: '', stamp: '', manager: '' },
    approvalErrors: {},
    approvalAsked: {}, // key → 'store' | 'remove': the last request the page sent for it
    notices: [],
    exportedFiles: [], // newest first
    latestExport: '', // the export whose answer changed last, which the reports screen shows: 'pdf' (or the engine check) or 'file'
    pdf: createPdfFlow(), // the PDF export under way or last ended
    screen: '', // the screen shown
    fileExport: null, // {name, phase: 'waiting' | 'managed' | 'saved' | 'too-large' | 'failed', message}
    wholeSaves: false, // the loaded state has keys the page cannot patch; it is saved whole
    heldRows: new Map(), // the fields typed into the daily grid's held rows and not stored, by record key (screens/attendance.js)
  };
}

export function createApp({
  confirm = (t) => window.confirm(t), alert = (t) => window.alert(t), reload = () => window.location.reload(),
  saveDelay = SAVE_DELAY_MS, headerWait = HEADER_WAIT_MS, pdfAnswerWait = ANSWER_WAIT_MS, memory = sessionMemory(),
} = {}) {
  const app = { store: createStore(), loader: createLoader(), saver: null, ui: createUi(), listeners: new Set(), confirm, alert };
  const emit = (what) => { for (const l of app.listeners) l(what); };
  app.onChange = (listener) => { app.listeners.add(listener); return () => app.listeners.delete(listener); };
  // keep: how long (ms) the notice stays; errors stay until closed. key: what the notice is about (the last
  // export, a file), so that a later notice about it replaces this one (ui/notices.js).
  app.notify = (message, level = 'info', { keep = NOTICE_KEEP_MS, key = '' } = {}) => {
    app.ui.notices = withNotice(app.ui.notices, { message, level, at: Date.now(), keep, key });
    emit('notices');
  };
  // Takes away the notice about `key`, once what it said is no longer so.
  app.dismiss = (key) => {
    const kept = app.ui.notices.filter((n) => n.key !== key);
    if (kept.length === app.ui.notices.length) return;
    app.ui.notices = kept;
    emit('notices');
  };
  const page = { app, emit, notify: app.notify };

  // The restore follows the saves before the month purge: a restored state is read again at once.
  const saving = createSaving(page, { delay: saveDelay, alert, reload });
  const loading = createLoading(page, { headerWait, memory, loaded: () => saving.schedule() });
  const { restoreFrom } = createRestore(page, saving, { confirm, alert, reload, memory });
  const purge = createMonthPurge(page, saving);
  const pdf = createPdfExport(page, { answerWait: pdfAnswerWait });
  const files = createFileExports(page);
  const backups = createBackups(page, loading, saving);

  // The file last asked to be opened or shown: the native side's refusal of such a request names none.
  let fileAsked = '';

  // "receiveNativePDFStatus" carries the export notices and the plain page notices alike.
  function notice(p) {
    loading.notice(p);
    if (isExportNotice(p)) return pdf.notice(p);
    backups.notice(p);
    if (files.notice(p)) return;
    if (typeof p.message !== 'string' || !p.message) return;
    const aboutFile = p.message === REPORT_NOT_OPENED || p.message === REPORT_UNAVAILABLE;
    app.notify(p.message, p.level || 'info', aboutFile && fileAsked ? { key: 'file:' + fileAsked } : {});
  }

  app.handlers = {
    ...loading.handlers, ...saving.handlers, ...purge.handlers, ...pdf.handlers, ...files.handlers, ...backups.handlers, notice,
  };
  // The native side answers none of these requests: the page says that each went out, and where to look.
  const OPENERS = { backups: bridge.openBackupFolder, reports: bridge.reportsFolder, log: bridge.showDiagnosticsLog };
  function openFolder(kind) {
    if (OPENERS[kind]()) app.notify(folderNote(kind, appPaths(app.ui.backupStatus)), 'info', { keep: PLACE_NOTE_KEEP_MS });
  }
  function openFile(name, action) {
    if (!bridge.openReport(name, action)) return;
    fileAsked = name;
    app.notify(fileNote(name, action, appPaths(app.ui.backupStatus)), 'info', { keep: PLACE_NOTE_KEEP_MS, key: 'file:' + name });
  }

  Object.assign(app, {
    openFolder,
    openFile,
    saveNow: saving.saveNow,
    purgeMonth: purge.purgeMonth,
    restoreFrom,
    exportPdf: pdf.exportPdf,
    checkPdfReadiness: pdf.checkPdfReadiness,
    exportReportFile: files.exportReportFile,
    exportCopy: files.exportCopy,
    refreshReports: files.refreshReports,
    verifyBackup: backups.verifyBackup,
    backupNow: backups.backupNow,
  });

  app.start = () => {
    bridge.installReceivers(app.handlers, (error) => app.notify('خطأ في الواجهة: ' + error.message, 'error'));
    loading.watchHeader();
    saving.watchStore();
  };
  return app;
}
