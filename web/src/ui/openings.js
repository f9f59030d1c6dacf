// What the page says when it asks the native side to show a folder, the diagnostics log or a file in another
// program. None of these requests is answered (only a file that cannot be opened is told), so the page says
// that the request went out and where the thing is, for the person to open it when no window appears.

import { isolate } from '../state/labels.js';

export { isolate };

// The application folder's places, taken from the backup status (its "location" is the Backups folder);
// '' for each when the status has not arrived.
export function appPaths(backupStatus) {
  const location = backupStatus && typeof backupStatus.location === 'string' ? backupStatus.location.replace(/\/+$/, '') : '';
  const root = location.endsWith('/Backups') ? location.slice(0, -'/Backups'.length) : '';
  return {
    backups: location,
    reports: root && root + '/Reports',
    log: root && root + '/ExportDiagnostics.log',
  };
}

const WHAT = {
  backups: ['فتح مجلد النسخ الاحتياطية', 'فافتح المجلد بنفسك: '],
  reports: ['فتح مجلد التقارير', 'فافتح المجلد بنفسك: '],
  log: ['إظهار سجل التشخيص', 'فافتح الملف بنفسك (قد لا يكون موجودًا بعد إن لم يُسجَّل فيه شيء): '],
};

// kind: "backups", "reports" or "log".
export function folderNote(kind, paths) {
  const [asked, byHand] = WHAT[kind];
  const where = paths[kind];
  return `طُلب من مدير الملفات ${asked}. إن لم تظهر نافذته خلال لحظات ${where ? byHand + isolate(where) : 'فافتحه من مدير الملفات.'}`;
}

// A managed report opened in its program ("open") or shown in the file manager ("reveal"). No mark of
// punctuation follows a name or a path: beside a box that reads left to right it would stand at the box's
// left, before the name's first word.
export function fileNote(name, action, paths) {
  const where = paths.reports ? ' في ' + isolate(paths.reports) : ' في مجلد التقارير';
  if (action === 'reveal') {
    return `طُلب من مدير الملفات إظهار الملف ${isolate(name)} في مجلده. إن لم تظهر نافذته خلال لحظات فستجده${where}`;
  }
  return `طُلب فتح الملف ${isolate(name)} في البرنامج المعتاد له. إن لم يُفتح خلال لحظات فاستخدم «إظهار في المجلد»، أو افتحه من مدير الملفات${where}`;
}
