// Restoring a JSON backup: the file is checked and confirmed, then saved whole in place of everything stored
// (the native side takes a snapshot first), and the page reads the state again whether it succeeded or not.

import { stateShapeError, trainingIdentities } from '../state/model.js';
import { TRAINING_EXPLANATION } from './saving.js';

export function createRestore({ app, emit }, saving, { confirm, alert, reload }) {
  const restoring = (outcome) => app.ui.phase === 'restoring' && outcome.kind === 'whole';
  saving.follow({
    saved: (outcome) => {
      if (!restoring(outcome)) return false;
      alert('اكتملت استعادة النسخة الاحتياطية. ستُعاد قراءة البيانات الآن.');
      reload();
      return true;
    },
    failed: restoring,
  });

  // Gives why `text` cannot be restored, or '' (also when the person declined).
  function restoreFrom(text) {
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
    saving.queueRestore(state);
    app.ui.phase = 'restoring';
    emit('phase');
    saving.flush();
    return '';
  }
  return { restoreFrom };
}
