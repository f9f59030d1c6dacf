// Restoring a JSON backup: the file is checked and confirmed, then saved whole in place of everything stored
// (the native side takes a snapshot first), and the page reads the state again whether it succeeded or not.
// A restore that succeeded leaves its time in the window's session storage (`memory`), for the page that is
// read after it to tell (roads/loading.js).

import { trainingIdentities } from '../state/model.js';
import { readRestoreFile } from '../state/restore.js';
import { TRAINING_EXPLANATION } from './savingEnd.js';
import { counted } from '../state/counts.js';
import { appPaths, isolate } from '../ui/openings.js';

// The key of the restore's time in the session storage.
export const RESTORED_KEY = 'quorvel-restored-at';

// The question before a restore: what is stored now and what the backup holds (`current` and `backup` are
// states), the copy of the current data that the native side takes first and the folder it goes to (the
// Backups folder of the application folder, `folder`; '' while the backup status has not arrived), the
// notes of what reading the file converted, then the question itself.
export function restoreQuestion({ current, backup, folder, notes = [] }) {
  const both = (s) => counted(s.employees.length, 'employee') + ' و' + counted(s.records.length, 'record');
  return 'ستحل النسخة الاحتياطية محل جميع البيانات الحالية: ' + both(current) + '. وفي النسخة الاحتياطية ' + both(backup) + '.\n' +
    'يأخذ التطبيق نسخة من البيانات الحالية قبل الاستعادة، ' +
    (folder ? 'في مجلد النسخ الاحتياطية:\n' + isolate(folder) : 'في مجلد النسخ الاحتياطية للتطبيق.') + '\n' +
    notes.map((note) => note + '\n').join('') + 'هل تريد المتابعة؟';
}

export function createRestore({ app, emit }, saving, { confirm, alert, reload, memory = null }) {
  saving.follow({
    saved: (outcome) => {
      if (!outcome.restore) return false;
      try {
        memory?.setItem(RESTORED_KEY, app.saver.lastSavedAt || new Date().toISOString());
      } catch {
        // a full or refused storage: the page read again cannot tell the restore, which is done all the same
      }
      alert('اكتملت استعادة النسخة الاحتياطية. ستُعاد قراءة البيانات الآن.');
      reload();
      return true;
    },
    failed: (outcome) => outcome.restore,
  });

  // Gives why `text` cannot be restored, or '' (also when the person declined).
  function restoreFrom(text) {
    const { state, notes, error } = readRestoreFile(text);
    if (error) return error;
    const { employees, records } = trainingIdentities(state);
    if (employees.length || records.length) return TRAINING_EXPLANATION;
    const question = restoreQuestion({ current: app.store.state, backup: state, folder: appPaths(app.ui.backupStatus).backups, notes });
    if (!confirm(question)) return '';
    // Stored as the intake took it (the settings it lacks filled in), so that reading it back finds nothing
    // more to save.
    saving.queueRestore(state);
    app.ui.phase = 'restoring';
    emit('phase');
    saving.flush();
    return '';
  }
  return { restoreFrom };
}
