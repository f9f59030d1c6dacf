// Restoring a JSON backup: the file is checked and confirmed, then saved whole in place of everything stored
// (the native side takes a snapshot first), and the page reads the state again whether it succeeded or not.

import { normalizeState, trainingIdentities } from '../state/model.js';
import { readRestoreFile } from '../state/restore.js';
import { TRAINING_EXPLANATION } from './savingEnd.js';
import { counted } from '../state/counts.js';

export function createRestore({ app, emit }, saving, { confirm, alert, reload }) {
  saving.follow({
    saved: (outcome) => {
      if (!outcome.restore) return false;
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
    const question = 'ستحل النسخة الاحتياطية محل جميع البيانات الحالية: ' + counted(state.employees.length, 'employee') + ' و' +
      counted(state.records.length, 'record') + '. يأخذ التطبيق نسخة من البيانات الحالية قبل الاستعادة.' +
      (notes.length ? '\n' + notes.join('\n') + '\n' : ' ') + 'هل تريد المتابعة؟';
    if (!confirm(question)) return '';
    // Stored as the page will show it (the settings it lacks filled in), so that reading it back finds
    // nothing more to save.
    saving.queueRestore(normalizeState(state));
    app.ui.phase = 'restoring';
    emit('phase');
    saving.flush();
    return '';
  }
  return { restoreFrom };
}
