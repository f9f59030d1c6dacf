// The report's tables as XLSX or CSV files, handed to the native save panel ("nativeExport") and followed
// through the page notice that ends them; and the list of exported files («ملفاتي المصدّرة»).

import * as bridge from '../bridge.js';
import { fileNoticeKind, newestFirst } from '../reports/exportFlow.js';
import { nativeExportBody } from '../reports/files.js';
import { EXPORT_BASE64_LIMIT } from '../state/encode.js';
import { FILE_TOO_LARGE } from '../nativeTexts.js';

export function createFileExports({ app, emit }) {
  return {
    // Gives the reason when the file cannot be handed over, else ''.
    exportReportFile: (report, format) => {
      const body = nativeExportBody(report, format);
      if (body.base64.length > EXPORT_BASE64_LIMIT) return FILE_TOO_LARGE;
      bridge.exportFile(body.name, body.base64);
      app.ui.fileExport = { name: body.name, phase: 'waiting', message: '' };
      emit('fileExport');
      return '';
    },
    refreshReports: () => bridge.listReports(),
    // A plain page notice: gives true when it ended a file export and the reports screen shows it itself.
    notice: (p) => {
      const fileKind = fileNoticeKind(p);
      if (!fileKind) return false;
      app.ui.fileExport = { name: app.ui.fileExport ? app.ui.fileExport.name : '', phase: fileKind, message: p.message };
      if (fileKind === 'managed') bridge.listReports();
      emit('fileExport');
      return app.ui.screen === 'reports';
    },
    handlers: {
      exportedFiles: (p) => { app.ui.exportedFiles = newestFirst(p.files); emit('exports'); },
    },
  };
}
