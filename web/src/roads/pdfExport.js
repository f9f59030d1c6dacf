// The PDF export as the page runs it (reports/exportFlow.js follows it): one export or readiness check at a
// time, each waited for a while only, then followed through its export notices.

import * as bridge from '../bridge.js';
import { ANSWER_WAIT_MS, checkReadiness, onExportNotice, onReadiness, onSilence, requestPdf } from '../reports/exportFlow.js';
import { EXPORT_NOTICE, PLACE_NOTE_KEEP_MS } from '../ui/notices.js';
import { isolate } from '../ui/openings.js';

export function createPdfExport({ app, emit, notify }, { answerWait = ANSWER_WAIT_MS } = {}) {
  // The PDF flow changed: the reports screen shows the answer of the export that changed last
  // (app.ui.latestExport), this one now.
  function changed() {
    app.ui.latestExport = 'pdf';
    emit('pdf');
  }

  // Posts a readiness check or a document and waits for its first answer for a while only.
  function post(message) {
    if (!message) return false;
    bridge.postMessage(message);
    const id = message.body.requestId || message.body.exportRequestId;
    setTimeout(() => { if (onSilence(app.ui.pdf, id)) changed(); }, answerWait);
    return true;
  }

  // An export notice ("receiveNativePDFStatus" with a request id).
  function notice(p) {
    const change = onExportNotice(app.ui.pdf, p);
    if (!change) {
      // A notice of a request this page is not following (an export left from before a reload).
      if (p.done && typeof p.message === 'string' && p.message && p.level !== 'info') notify(p.message, p.level, { key: EXPORT_NOTICE });
      return;
    }
    changed();
    if (change.saved) bridge.listReports();
    // The reports screen shows the outcome itself; elsewhere it comes as a notice, in place of the last
    // export's, naming the file saved.
    if (change.ended && app.ui.screen !== 'reports') {
      const saved = app.ui.pdf.filename;
      notify(saved ? `${p.message} اسم الملف: ${isolate(saved)}` : p.message, p.level || 'info',
        { key: EXPORT_NOTICE, keep: saved ? PLACE_NOTE_KEEP_MS : undefined });
    }
  }

  const started = (posted) => {
    if (posted) changed();
    return posted;
  };

  return {
    notice,
    // Each gives false when an export or readiness check already runs.
    exportPdf: (request, options) => started(post(requestPdf(app.ui.pdf, request, options))),
    checkPdfReadiness: () => started(post(checkReadiness(app.ui.pdf))),
    handlers: {
      pdfReadiness: (p) => {
        post(onReadiness(app.ui.pdf, p));
        changed();
      },
    },
  };
}
