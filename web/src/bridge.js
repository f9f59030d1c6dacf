// The only module that talks to the native side: it posts the page messages and defines the reply
// functions ("receive…") that the native side calls as window.<name>(<payload>). Replies are handed on to
// the handlers given to installReceivers; nothing here keeps state.

import { DATASET } from './state/model.js';

// The sixteen reply functions and the handler name each is given to.
export const REPLY_FUNCTIONS = {
  receiveNativeSaveStatus: 'saveStatus',
  receiveNativePatchReady: 'patchReady',
  receiveNativePatchPartStatus: 'patchPartStatus',
  receiveNativePagedHeader: 'pagedHeader',
  receiveNativePagedPage: 'pagedPage',
  receiveNativePagedFragment: 'pagedFragment',
  receiveNativePagedComplete: 'pagedComplete',
  receiveNativeModeError: 'modeError',
  receiveNativePDFStatus: 'notice',
  receivePDFReadiness: 'pdfReadiness',
  receiveNativeBackupStatus: 'backupStatus',
  receiveNativeBackupVerification: 'backupVerification',
  receiveNativeMonthPurgeReady: 'monthPurgeReady',
  receiveExportedFiles: 'exportedFiles',
  receiveApprovalAssets: 'approvalAssets',
  receiveApprovalStatus: 'approvalStatus',
};

function handlerOf(name) {
  const handlers = window.webkit && window.webkit.messageHandlers;
  return handlers && handlers[name] && typeof handlers[name].postMessage === 'function' ? handlers[name] : null;
}

// Whether the page runs inside the application (the message handlers exist).
export function nativeAvailable() {
  return handlerOf('saveState') !== null;
}

// Posts one message; false when the page runs outside the application.
export function post(name, body) {
  const handler = handlerOf(name);
  if (!handler) return false;
  handler.postMessage(body);
  return true;
}

// Posts a {name, body} message made by the pure state modules; null is nothing to post.
export function postMessage(message) {
  return message ? post(message.name, message.body) : false;
}

// Defines every reply function. A handler that throws is reported through `onError` and does not leave
// the native side's call half done in a way it could see (it never waits for the page anyway).
export function installReceivers(handlers, onError = (e) => console.error(e)) {
  for (const [fn, key] of Object.entries(REPLY_FUNCTIONS)) {
    window[fn] = (payload) => {
      try {
        const handler = handlers[key];
        if (handler) handler(payload && typeof payload === 'object' ? payload : {});
      } catch (error) {
        onError(error);
      }
    };
  }
}

// --- the other messages, each in the body form the native side reads ---

export function backupNow() {
  return post('backupNow', { mode: DATASET });
}

export function verifyBackup(requestId) {
  return post('backupNow', { mode: DATASET, action: 'verify', requestId });
}

export function openBackupFolder() {
  return post('backupFolder', { mode: DATASET });
}

export function prepareMonthPurge(month) {
  return post('prepareMonthPurge', { mode: DATASET, token: 'month-' + month });
}

// Hands a file the page made to the native save panel (base64 of its bytes).
export function exportFile(name, base64) {
  return post('nativeExport', { dataset: DATASET, base64, name });
}

export function storeApprovalImage(key, dataUrl) {
  return post('approvalAsset', { dataset: DATASET, key, data: dataUrl });
}

export function removeApprovalImage(key) {
  return post('approvalAsset', { dataset: DATASET, key, remove: true });
}

export function openSchoolWebsite() {
  return post('schoolWebsite', { action: 'open' });
}

export function showDiagnosticsLog() {
  return post('pdfDiagnostics', {});
}

export function listReports() {
  return post('listReports', { mode: DATASET });
}

export function reportsFolder() {
  return post('reportsFolder', { mode: DATASET });
}

// action: "open" (in its default application) or "reveal" (selected in the file manager).
export function openReport(name, action) {
  return post('openReport', { mode: DATASET, name, action: action === 'reveal' ? 'reveal' : 'open' });
}
