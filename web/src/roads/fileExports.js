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

export function createFileExports({ app, emit }) {
  let before = null; // the exported files when the save panel opened; null until that list arrived

  return {
    // Gives the reason when the file cannot be handed over, else ''.
    exportReportFile: (report, format) => {
      const body = nativeExportBody(report, format);
      if (body.base64.length > EXPORT_BASE64_LIMIT) return FILE_TOO_LARGE;
      before = null;
      bridge.listReports(); // answered before the panel opens: the native side takes messages in order
      bridge.exportFile(body.name, body.base64);
      app.ui.fileExport = { name: body.name, phase: 'waiting', message: '', savedName: '', written: '' };
      emit('fileExport');
      return '';
    },
    refreshReports: () => bridge.listReports(),
    // A plain page notice: gives true when it ended a file export and the reports screen shows it itself.
    notice: (p) => {
      const fileKind = fileNoticeKind(p);
      if (!fileKind) return false;
      const x = app.ui.fileExport || { name: '', savedName: '' };
      const written = typeof p.filename === 'string' ? p.filename : '';
      app.ui.fileExport = { ...x, phase: fileKind, message: p.message, written };
      before = null;
      if (fileKind === 'managed') bridge.listReports();
      emit('fileExport');
      return app.ui.screen === 'reports';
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
