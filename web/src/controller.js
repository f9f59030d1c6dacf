// Runs the page: the paged load, the save roads (one at a time), backups, approval images and notices.
// Screens call the actions here and redraw from `app.store` and `app.ui`; the state modules stay pure and the
// bridge is the only door to the native side.

import * as bridge from './bridge.js';
import { createLoader, onBackupStatusSeen, onComplete, onFragment, onHeader, onModeError, onNotice, onPage } from './state/load.js';
import { createSaver, isBusy, onPartStatus, onPatchReady, onSaveStatus, startPatch, startWhole } from './state/saver.js';
import { irregularKeys } from './state/patch.js';
import { createStore, finder, monthRecordKeys, putRecords, replaceState, returnTouched, subscribe, takeTouched } from './state/store.js';
import { stateShapeError, trainingIdentities } from './state/model.js';
import { EXPORT_BASE64_LIMIT } from './state/encode.js';
import {
  ANSWER_WAIT_MS, checkReadiness, createPdfFlow, fileNoticeKind, isExportNotice, newestFirst, onExportNotice, onReadiness, onSilence, requestPdf,
} from './reports/exportFlow.js';
import { nativeExportBody } from './reports/files.js';

const SAVE_DELAY_MS = 600;
// The native side sends the header (or the reason it cannot) as soon as the page has loaded; with nothing
// after this long the page stops waiting and offers a reload.
const HEADER_WAIT_MS = 20000;
// A save road without any answer for this long is given up, so that the page never waits silently.
const ROAD_SILENCE_MS = 120000;

export const TRAINING_EXPLANATION =
  'رفض التطبيق حفظ البيانات لأن بينها هويات تدريبية: سجل مدني من عشرة أرقام يبدأ بثمانية أصفار (00000000) أو معرّف موظف يبدأ بـ fiction-employee-. هذه الهويات مخصصة للتدريب ولا تُكتب في قاعدة المدرسة حتى لا تختلط بسجلات الموظفين الحقيقيين. صحّح السجل المدني للموظف أو احذفه ثم يُحفظ الباقي تلقائيًا.';

export function createApp({ confirm = (t) => window.confirm(t), alert = (t) => window.alert(t), reload = () => window.location.reload(), saveDelay = SAVE_DELAY_MS, headerWait = HEADER_WAIT_MS, pdfAnswerWait = ANSWER_WAIT_MS } = {}) {
  const app = {
    store: createStore(),
    loader: createLoader(),
    saver: null,
    ui: {
      phase: bridge.nativeAvailable() ? 'loading' : 'outside', // loading | ready | failed | outside | restoring
      loadError: '',
      blocked: false,
      saving: false,
      saveError: '',
      saveAction: '',
      lastSavedAt: '',
      backupStatus: null,
      verification: null,
      verifying: '',
      purge: null, // {month, token, phase: 'preparing' | 'saving'}
      approvals: { attendance: '', stamp: '', manager: '' },
      approvalErrors: {},
      notices: [],
      exportedFiles: [], // newest first
      pdf: createPdfFlow(), // the PDF export under way or last ended
      screen: '', // the screen shown
      fileExport: null, // {name, phase: 'waiting' | 'managed' | 'saved' | 'too-large' | 'failed', message}
      wholeSaves: false, // the loaded state has keys the page cannot patch; it is saved whole
    },
    listeners: new Set(),
  };
  let timer = null;
  let pendingBulk = false;
  let pendingRestore = null;
  let inFlight = null; // the touched keys of the running patch, given back to the store if it fails
  let silence = null;

  const emit = (what) => { for (const l of app.listeners) l(what); };
  app.onChange = (listener) => { app.listeners.add(listener); return () => app.listeners.delete(listener); };

  function notify(message, level = 'info') {
    const notice = { message, level, at: Date.now() };
    app.ui.notices = [...app.ui.notices.slice(-4), notice];
    emit('notices');
  }
  app.notify = notify;

  // --- load ---
  function loadStep(message) {
    if (message) bridge.postMessage(message);
    if (app.loader.phase === 'failed' && app.ui.phase === 'loading') {
      app.ui.phase = 'failed';
      app.ui.loadError = app.loader.error;
      app.ui.blocked = app.loader.blocked;
      emit('phase');
    } else if (app.loader.phase === 'done' && app.ui.phase === 'loading') {
      const { state, revision, lastSavedAt } = app.loader.result;
      app.loader.result = null;
      app.saver = createSaver(revision, lastSavedAt);
      app.ui.wholeSaves = irregularKeys(state).length > 0;
      app.ui.lastSavedAt = lastSavedAt;
      replaceState(app.store, state);
      app.ui.phase = 'ready';
      emit('phase');
      scheduleSave(); // defaults the page filled in (a new database has no settings yet)
    }
  }

  // --- saving ---
  function scheduleSave(delay = saveDelay) {
    clearTimeout(timer);
    timer = setTimeout(flush, delay);
  }

  function flush() {
    clearTimeout(timer);
    if (app.ui.phase !== 'ready' && app.ui.phase !== 'restoring') return; // never before the load completed
    if (!app.saver || isBusy(app.saver)) return; // the running road's end calls flush again
    if (pendingRestore) {
      const state = pendingRestore;
      pendingRestore = null;
      return send(startWhole(app.saver, state, { beforeRestore: true }));
    }
    if (app.ui.saveAction === 'training' || app.ui.saveAction === 'blocked') {
      // Sent again only once the person changed something (the store's change clears the action).
      return;
    }
    const bulk = pendingBulk;
    pendingBulk = false;
    inFlight = takeTouched(app.store);
    const message = app.ui.wholeSaves ? startWhole(app.saver, app.store.state)
      : startPatch(app.saver, app.store.state, inFlight, { bulk, find: finder(app.store) });
    send(message);
  }
  app.saveNow = () => { app.ui.saveAction = ''; flush(); };

  function send(message) {
    if (!message) { if (app.ui.purge && app.ui.purge.phase === 'saving') finishPurge(true); return; }
    app.ui.saving = true;
    emit('saving');
    bridge.postMessage(message);
    watchRoad();
  }

  function watchRoad() {
    clearTimeout(silence);
    silence = setTimeout(() => {
      if (!app.saver || !app.saver.road) return;
      const road = app.saver.road;
      app.saver.road = null;
      saveEnded({ ok: false, kind: road.kind, error: 'لم يصل رد الحفظ من التطبيق.', action: 'retry' });
    }, ROAD_SILENCE_MS);
  }

  function saveEnded(outcome) {
    clearTimeout(silence);
    app.ui.saving = false;
    if (!outcome.ok && inFlight) returnTouched(app.store, inFlight);
    inFlight = null;
    if (outcome.ok) {
      app.ui.saveError = '';
      app.ui.saveAction = '';
      app.ui.lastSavedAt = app.saver.lastSavedAt;
      if (app.ui.phase === 'restoring' && outcome.kind === 'whole') {
        alert('اكتملت استعادة النسخة الاحتياطية. ستُعاد قراءة البيانات الآن.');
        reload();
        return;
      }
      if (app.ui.purge && app.ui.purge.phase === 'saving') finishPurge(true);
      emit('saving');
      flush(); // edits made while the road ran
      return;
    }
    app.ui.saveError = outcome.error || 'تعذّر الحفظ.';
    app.ui.saveAction = outcome.action;
    if (app.ui.purge) finishPurge(false, outcome.error);
    emit('saving');
    if (outcome.action === 'reload' || (app.ui.phase === 'restoring' && outcome.kind === 'whole')) {
      alert('تعذّر الحفظ: ' + app.ui.saveError + '\nستُعاد قراءة البيانات المحفوظة الآن، وقد تضيع آخر التعديلات التي لم تُحفظ.');
      reload();
    } else if (outcome.action === 'training') {
      alert(TRAINING_EXPLANATION + trainingList(app.store.state));
    }
  }

  function trainingList(state) {
    const { employees } = trainingIdentities(state);
    if (!employees.length) return '';
    return '\n\nالموظفون المعنيون: ' + employees.map((e) => (e.name || e.id) + ' (' + (e.national || '') + ')').join('، ');
  }

  // --- month purge: a forced snapshot first, then the month's records go in one patch ---
  app.purgeMonth = (month) => {
    if (app.ui.phase !== 'ready' || app.ui.purge) return;
    app.ui.purge = { month, token: 'month-' + month, phase: 'preparing' };
    emit('purge');
    bridge.prepareMonthPurge(month);
  };

  function finishPurge(ok, error = '') {
    const { month } = app.ui.purge;
    app.ui.purge = null;
    if (ok) notify('حُذفت سجلات شهر ' + month + ' بعد أخذ نسخة احتياطية.', 'success');
    else notify('لم يكتمل حذف الشهر: ' + error, 'error');
    emit('purge');
  }

  // --- restore from a JSON backup (whole save with beforeRestore) ---
  app.restoreFrom = (text) => {
    let state;
    try {
      state = JSON.parse(text);
    } catch {
      return 'الملف ليس نسخة احتياطية بصيغة JSON.';
    }
    const shape = stateShapeError(state);
    if (shape) return shape;
    const { employees, records } = trainingIdentities(state);
    if (employees.length || records.length) return TRAINING_EXPLANATION;
    const question = 'ستحل النسخة الاحتياطية محل جميع البيانات الحالية: ' + state.employees.length + ' موظفًا و' +
      state.records.length + ' سجل حضور. يأخذ التطبيق نسخة من البيانات الحالية قبل الاستعادة. هل تريد المتابعة؟';
    if (!confirm(question)) return '';
    delete state.__quorvel_revision;
    pendingRestore = state;
    app.ui.phase = 'restoring';
    emit('phase');
    flush();
    return '';
  };

  // --- replies ---
  const handlers = {
    pagedHeader: (p) => {
      if (app.ui.phase !== 'loading' && app.ui.phase !== 'failed') return; // a loaded page is not loaded twice
      app.ui.phase = 'loading';
      loadStep(onHeader(app.loader, p));
    },
    pagedPage: (p) => loadStep(onPage(app.loader, p)),
    pagedFragment: (p) => loadStep(onFragment(app.loader, p)),
    pagedComplete: (p) => loadStep(onComplete(app.loader, p)),
    modeError: (p) => {
      if (app.ui.phase === 'loading') loadStep(onModeError(app.loader, p));
      else if (p.error) notify(p.error, 'error');
    },
    notice: (p) => {
      if (app.ui.phase === 'loading') loadStep(onNotice(app.loader, p));
      if (isExportNotice(p)) return pdfNotice(p);
      const fileKind = fileNoticeKind(p);
      if (fileKind) {
        app.ui.fileExport = { name: app.ui.fileExport ? app.ui.fileExport.name : '', phase: fileKind, message: p.message };
        if (fileKind === 'managed') bridge.listReports();
        emit('fileExport');
        if (app.ui.screen === 'reports') return;
      }
      if (typeof p.message === 'string' && p.message) notify(p.message, p.level || 'info');
    },
    saveStatus: (p) => {
      if (!app.saver) return;
      const outcome = onSaveStatus(app.saver, p);
      if (outcome) saveEnded(outcome);
    },
    patchReady: (p) => { if (app.saver && bridge.postMessage(onPatchReady(app.saver, p))) watchRoad(); },
    patchPartStatus: (p) => { if (app.saver && bridge.postMessage(onPartStatus(app.saver, p))) watchRoad(); },
    backupStatus: (p) => {
      app.ui.backupStatus = p;
      if (app.ui.phase === 'loading') loadStep(onBackupStatusSeen(app.loader));
      emit('backup');
    },
    backupVerification: (p) => {
      if (p.requestId !== app.ui.verifying) return;
      app.ui.verifying = '';
      app.ui.verification = p;
      emit('backup');
    },
    monthPurgeReady: (p) => {
      const purge = app.ui.purge;
      if (!purge || p.token !== purge.token || purge.phase !== 'preparing') return;
      if (p.ok !== true) return finishPurge(false, p.error || '');
      purge.phase = 'saving';
      putRecords(app.store, [], monthRecordKeys(app.store, purge.month));
      pendingBulk = true;
      flush();
    },
    approvalAssets: (p) => {
      const images = p.images && typeof p.images === 'object' ? p.images : {};
      app.ui.approvals = { attendance: images.attendance || '', stamp: images.stamp || '', manager: images.manager || '' };
      emit('approvals');
    },
    approvalStatus: (p) => {
      if (!(p.key in app.ui.approvals)) return;
      if (typeof p.error === 'string') app.ui.approvalErrors = { ...app.ui.approvalErrors, [p.key]: p.error };
      else {
        app.ui.approvals = { ...app.ui.approvals, [p.key]: p.data || '' };
        app.ui.approvalErrors = { ...app.ui.approvalErrors, [p.key]: '' };
      }
      emit('approvals');
    },
    exportedFiles: (p) => { app.ui.exportedFiles = newestFirst(p.files); emit('exports'); },
    pdfReadiness: (p) => {
      postPdf(onReadiness(app.ui.pdf, p));
      emit('pdf');
    },
  };

  // --- reports: one PDF export at a time, followed through its notices; files through the save panel ---
  function pdfNotice(p) {
    const change = onExportNotice(app.ui.pdf, p);
    if (!change) {
      // A notice of a request this page is not following (an export left from before a reload).
      if (p.done && typeof p.message === 'string' && p.message && p.level !== 'info') notify(p.message, p.level);
      return;
    }
    emit('pdf');
    if (change.saved) bridge.listReports();
    // The reports screen shows the outcome itself; elsewhere it comes as a notice.
    if (change.ended && app.ui.screen !== 'reports') notify(p.message, p.level || 'info');
  }

  // Posts a readiness check or a document and waits for its first answer for a while only.
  function postPdf(message) {
    if (!message) return false;
    bridge.postMessage(message);
    const id = message.body.requestId || message.body.exportRequestId;
    setTimeout(() => { if (onSilence(app.ui.pdf, id)) emit('pdf'); }, pdfAnswerWait);
    return true;
  }
  // Gives false when an export or readiness check already runs.
  app.exportPdf = (request, options) => {
    if (!postPdf(requestPdf(app.ui.pdf, request, options))) return false;
    emit('pdf');
    return true;
  };
  app.checkPdfReadiness = () => {
    if (!postPdf(checkReadiness(app.ui.pdf))) return false;
    emit('pdf');
    return true;
  };
  // Hands the report's tables as an XLSX or CSV file to the save panel; gives the reason when it cannot.
  app.exportReportFile = (report, format) => {
    const body = nativeExportBody(report, format);
    if (body.base64.length > EXPORT_BASE64_LIMIT) return 'حجم الملف كبير جدًا. يُرجى تقسيم التصدير إلى فترات أصغر.';
    bridge.exportFile(body.name, body.base64);
    app.ui.fileExport = { name: body.name, phase: 'waiting', message: '' };
    emit('fileExport');
    return '';
  };
  app.refreshReports = () => bridge.listReports();
  app.handlers = handlers;
  app.confirm = confirm;
  app.alert = alert;

  app.verifyBackup = () => {
    const requestId = 'verify-' + Date.now().toString(36);
    app.ui.verifying = requestId;
    app.ui.verification = null;
    emit('backup');
    bridge.verifyBackup(requestId);
  };

  app.start = () => {
    bridge.installReceivers(handlers, (error) => notify('خطأ في الواجهة: ' + error.message, 'error'));
    if (app.ui.phase === 'loading') {
      setTimeout(() => {
        if (app.ui.phase === 'loading' && app.loader.phase === 'idle') loadStep(onBackupStatusSeen(app.loader));
      }, headerWait);
    }
    subscribe(app.store, () => {
      if (app.ui.saveAction === 'training' || app.ui.saveAction === 'retry') app.ui.saveAction = '';
      scheduleSave();
    });
  };
  return app;
}
