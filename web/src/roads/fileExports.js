// The report's tables as XLSX or CSV files, handed to the native save panel ("nativeExport") and followed
// through the page notice that ends them; and the list of exported files («ملفاتي المصدّرة»).
//
// The person may type another name in the save panel than the one proposed. The notice that ends a saved
// export names the file as written ("filename": its path, the export's extension added where the typed
// name lacked it). The name of its managed copy may differ again (a counter where the name was taken): the
// page asks for the list of exported files just before it hands the file over, and the list that the
// native side sends after a managed copy then shows which copy was made (newlySaved).

import * as bridge from '../bridge.js';
import { fileNoticeKind, newestFirst, newlySaved } from '../reports/exportFlow.js';
import { nativeExportBody } from '../reports/files.js';
import { EXPORT_BASE64_LIMIT } from '../state/encode.js';
import { FILE_TOO_LARGE } from '../nativeTexts.js';
import { EXPORT_NOTICE, PLACE_NOTE_KEEP_MS } from '../ui/notices.js';
import { isolate } from '../ui/openings.js';

export function createFileExports({ app, emit, notify }) {
  let before = null; // the exported files when the save panel opened; null until that list arrived
  // What the open save panel saves: a report's table ("report") or the JSON copy of all the data ("copy").
  let saving = '';

  // The notice that ends an export where no screen shows it: in place of the last export's, naming the file
  // that was written.
  function told(p, written) {
    notify(written ? `${p.message} الملف المحفوظ: ${isolate(written)}` : p.message, p.level || 'info',
      { key: EXPORT_NOTICE, keep: written ? PLACE_NOTE_KEEP_MS : undefined });
  }

  return {
    // Gives the reason when the file cannot be handed over, else ''.
    exportReportFile: (report, format) => {
      const body = nativeExportBody(report, format);
      if (body.base64.length > EXPORT_BASE64_LIMIT) return FILE_TOO_LARGE;
      before = null;
      saving = 'report';
      bridge.listReports(); // answered before the panel opens: the native side takes messages in order
      bridge.exportFile(body.name, body.base64);
      app.ui.fileExport = { name: body.name, phase: 'waiting', message: '', savedName: '', written: '' };
      app.ui.latestExport = 'file';
      emit('fileExport');
      return '';
    },
    // The JSON copy of all the data, through the save panel; its end is told as a notice.
    exportCopy: (name, base64) => {
      saving = 'copy';
      bridge.exportFile(name, base64);
    },
    refreshReports: () => bridge.listReports(),
    // A plain page notice: gives true when it ended a file export (told on the reports screen, or as a notice).
    notice: (p) => {
      const fileKind = fileNoticeKind(p);
      if (!fileKind) return false;
      const written = typeof p.filename === 'string' ? p.filename : '';
      if (saving === 'copy') {
        saving = '';
        told(p, written);
        return true;
      }
      saving = '';
      const x = app.ui.fileExport || { name: '', savedName: '' };
      app.ui.fileExport = { ...x, phase: fileKind, message: p.message, written };
      app.ui.latestExport = 'file';
      before = null;
      if (fileKind === 'managed') bridge.listReports();
      emit('fileExport');
      if (app.ui.screen !== 'reports') told(p, written);
      return true;
    },
    handlers: {
      exportedFiles: (p) => {
        const files = newestFirst(p.files);
        app.ui.exportedFiles = files;
        const x = app.ui.fileExport;
        if (x && x.phase === 'waiting') {
          if (!before) before = files;
          else if (!x.savedName) {
            const name = newlySaved(before, files);
            if (name) { app.ui.fileExport = { ...x, savedName: name }; emit('fileExport'); }
          }
        }
        emit('exports');
      },
    },
  };
}
