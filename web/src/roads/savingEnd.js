// The end of a save road, settled: what the page shows and keeps after a road succeeded or failed, which
// follower answers it (a restore, a month purge), and whether the page must read the stored state again.

import { returnTouched, savedUpTo } from '../state/store.js';
import { trainingIdentities } from '../state/model.js';
import { irregularKeys } from '../state/patch.js';
import { personName, plainValue } from '../state/labels.js';

export const TRAINING_EXPLANATION =
  'رفض التطبيق حفظ البيانات لأن بينها هويات تدريبية: سجل مدني من عشرة أرقام يبدأ بثمانية أصفار (00000000) أو معرّف موظف يبدأ بـ fiction-employee-. هذه الهويات مخصصة للتدريب ولا تُكتب في قاعدة المدرسة حتى لا تختلط بسجلات الموظفين الحقيقيين. صحّح السجل المدني للموظف أو احذفه ثم يُحفظ الباقي تلقائيًا.';

function trainingList(state) {
  const { employees } = trainingIdentities(state);
  if (!employees.length) return '';
  return '\n\nالموظفون المعنيون: ' + employees.map((e) => personName(e) + ' (' + plainValue(e.national) + ')').join('، ');
}

// `settle(outcome, carried, touched)`: `carried` is what the road carried ({version, restore, bulk, whole}),
// `touched` the keys a failed patch gives back to the store; `flush` starts the next road and `waiting` says
// whether a restore or a month purge waits behind this one.
export function createSettling({ app, emit, alert, reload, followers, flush, waiting }) {
  return function settle(outcome, carried, touched) {
    app.ui.saving = false;
    if (!outcome.ok && touched) returnTouched(app.store, touched);
    if (outcome.ok) {
      app.ui.saveError = '';
      app.ui.saveAction = '';
      // What the load itself put right is saved too, but only a change made here counts as this page's save.
      if (carried.version > app.ui.openedVersion) app.ui.lastSavedAt = app.saver.lastSavedAt || new Date().toISOString();
      if (!carried.restore) savedUpTo(app.store, carried.version);
      // The ids a whole save stored are the page's own from now on: only keys it cannot name keep it whole.
      if (carried.whole && !carried.restore) app.ui.wholeSaves = irregularKeys(app.store.state).length > 0;
      for (const f of followers) if (f.saved?.(outcome)) return;
      emit('saving');
      flush(); // edits made while the road ran
      return;
    }
    app.ui.saveError = outcome.error || 'تعذّر الحفظ.';
    app.ui.saveAction = outcome.action;
    let readAgain = outcome.action === 'reload';
    for (const f of followers) if (f.failed?.(outcome)) readAgain = true;
    emit('saving');
    if (readAgain) {
      alert('تعذّر الحفظ: ' + app.ui.saveError + '\nستُعاد قراءة البيانات المحفوظة الآن، وقد تضيع آخر التعديلات التي لم تُحفظ.');
      reload();
      return;
    }
    if (outcome.action === 'training') {
      alert(TRAINING_EXPLANATION + trainingList(app.store.state));
    }
    // A restore or a month purge waiting behind the failed road goes now, and ends in its own answer.
    if (waiting()) flush();
  };
}
