// The PDF export as the page runs it (reports/exportFlow.js follows it): one export or readiness check at a
// time, each waited for a while only, then followed through its export notices.

import * as bridge from '../bridge.js';
import { ANSWER_WAIT_MS, checkReadiness, onExportNotice, onReadiness, onSilence, requestPdf } from '../reports/exportFlow.js';

export function createPdfExport({ app, emit, notify }, { answerWait = ANSWER_WAIT_MS } = {}) {
  // Posts a readiness check or a document and waits for its first answer for a while only.
  function post(message) {
    if (!message) return false;
    bridge.postMessage(message);
    const id = message.body.requestId || message.body.exportRequestId;
    setTimeout(() => { if (onSilence(app.ui.pdf, id)) emit('pdf'); }, answerWait);
    return true;
  }

  // An export notice ("receiveNativePDFStatus" with a request id).
  function notice(p) {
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

  return {
    notice,
    // Each gives false when an export or readiness check already runs.
    exportPdf: (request, options) => {
      if (!post(requestPdf(app.ui.pdf, request, options))) return false;
      emit('pdf');
      return true;
    },
    checkPdfReadiness: () => {
      if (!post(checkReadiness(app.ui.pdf))) return false;
      emit('pdf');
      return true;
    },
    handlers: {
      pdfReadiness: (p) => {
        post(onReadiness(app.ui.pdf, p));
        emit('pdf');
      },
    },
  };
}
