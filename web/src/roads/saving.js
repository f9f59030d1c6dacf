// The save roads as the page runs them: one road at a time (state/saver.js holds the protocol), started a
// moment after the last edit, given up after a long silence, and a failed road's edits kept for the next.
// Other roads follow the ends of the saves (a restore, a month purge) through `follow`.

import * as bridge from '../bridge.js';
import { isBusy, onPartStatus, onPatchReady, onSaveStatus, startPatch, startWhole } from '../state/saver.js';
import { changedSinceSave, finder, returnTouched, savedUpTo, subscribe, takeTouched } from '../state/store.js';
import { trainingIdentities } from '../state/model.js';
import { irregularKeys } from '../state/patch.js';

export const SAVE_DELAY_MS = 600;
// A save road without any answer for this long is given up, so that the page never waits silently.
const ROAD_SILENCE_MS = 120000;

export const TRAINING_EXPLANATION =
  'رفض التطبيق حفظ البيانات لأن بينها هويات تدريبية: سجل مدني من عشرة أرقام يبدأ بثمانية أصفار (00000000) أو معرّف موظف يبدأ بـ fiction-employee-. هذه الهويات مخصصة للتدريب ولا تُكتب في قاعدة المدرسة حتى لا تختلط بسجلات الموظفين الحقيقيين. صحّح السجل المدني للموظف أو احذفه ثم يُحفظ الباقي تلقائيًا.';

function trainingList(state) {
  const { employees } = trainingIdentities(state);
  if (!employees.length) return '';
  return '\n\nالموظفون المعنيون: ' + employees.map((e) => (e.name || e.id) + ' (' + (e.national || '') + ')').join('، ');
}

// Every outcome names the road it ends: `restore` (a backup saved in place of everything stored) and `bulk`
// (the road that carried a month purge's removal), so that a follower answers its own road only.
// A follower may have any of:
//   saved(outcome)  after a road that succeeded; true when the page is being read again (nothing follows);
//   failed(outcome) after a road that failed, before the save state is drawn; true when the failure must
//                   read the state again;
//   idle({bulk})    a save found nothing to send.
export function createSaving({ app, emit }, { delay = SAVE_DELAY_MS, alert, reload }) {
  const followers = [];
  let timer = null;
  let silence = null;
  let pendingBulk = false;
  let pendingRestore = null;
  let inFlight = null; // the touched keys of the running patch, given back to the store if it fails
  let carrying = null; // what the running road carries: {version, restore, bulk, whole}

  function schedule() {
    clearTimeout(timer);
    timer = setTimeout(flush, delay);
  }

  function flush() {
    clearTimeout(timer);
    if (app.ui.phase !== 'ready' && app.ui.phase !== 'restoring') return; // never before the load completed
    if (!app.saver || isBusy(app.saver)) return; // the running road's end calls flush again
    if (pendingRestore) return sendRestore();
    // A refusal that waits for a change holds the saves; a month purge is the person's own new request and
    // goes, so that its road ends in its own answer.
    if ((app.ui.saveAction === 'training' || app.ui.saveAction === 'blocked') && !pendingBulk) return;
    const bulk = pendingBulk;
    pendingBulk = false;
    if (app.ui.wholeSaves && !changedSinceSave(app.store)) {
      // The state stored by the last whole save is the state shown: saving it again would only start the
      // next save, and so on for as long as the page runs.
      for (const f of followers) f.idle?.({ bulk });
      return;
    }
    const version = app.store.version;
    inFlight = takeTouched(app.store);
    const whole = app.ui.wholeSaves;
    const message = whole ? startWhole(app.saver, app.store.state)
      : startPatch(app.saver, app.store.state, inFlight, { bulk, find: finder(app.store) });
    if (!message) {
      savedUpTo(app.store, version); // nothing touched: what is stored is what the page holds
      for (const f of followers) f.idle?.({ bulk });
      return;
    }
    carrying = { version, restore: false, bulk, whole };
    send(message);
  }

  // The restore's whole save. A state that cannot be sent ends the restore here, with the page as it was.
  function sendRestore() {
    const state = pendingRestore;
    pendingRestore = null;
    let message;
    try {
      message = startWhole(app.saver, state, { beforeRestore: true });
    } catch {
      app.ui.phase = 'ready';
      emit('phase');
      alert('تعذّر تجهيز النسخة الاحتياطية للحفظ؛ لم يتغير شيء في البيانات المحفوظة.');
      return;
    }
    carrying = { version: app.store.version, restore: true, bulk: false, whole: true };
    send(message);
  }

  function send(message) {
    app.saver.lastSavedAt = ''; // the reply's time of this save, when it gives one
    app.ui.saving = true;
    emit('saving');
    bridge.postMessage(message);
    watchRoad();
  }

  function watchRoad() {
    clearTimeout(silence);
    silence = setTimeout(() => {
      if (!app.saver || !app.saver.road) return;
      const road = app.saver.road;
      app.saver.road = null;
      ended({ ok: false, kind: road.kind, error: 'لم يصل رد الحفظ من التطبيق.', action: 'retry' });
    }, ROAD_SILENCE_MS);
  }

  function ended(result) {
    clearTimeout(silence);
    const carried = carrying || { version: -1, restore: false, bulk: false, whole: result.kind === 'whole' };
    carrying = null;
    const outcome = { ...result, restore: carried.restore, bulk: carried.bulk };
    app.ui.saving = false;
    if (!outcome.ok && inFlight) returnTouched(app.store, inFlight);
    inFlight = null;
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
    if (pendingRestore || pendingBulk) flush();
  }

  const handlers = {
    saveStatus: (p) => {
      if (!app.saver) return;
      const outcome = onSaveStatus(app.saver, p);
      if (outcome) ended(outcome);
    },
    patchReady: (p) => { if (app.saver && bridge.postMessage(onPatchReady(app.saver, p))) watchRoad(); },
    patchPartStatus: (p) => { if (app.saver && bridge.postMessage(onPartStatus(app.saver, p))) watchRoad(); },
  };

  return {
    handlers,
    schedule,
    flush,
    follow: (follower) => followers.push(follower),
    // The person's retry: sent even after a refusal that waits for a change.
    saveNow: () => { app.ui.saveAction = ''; flush(); },
    // The next save is a patch that asks for a forced snapshot first.
    saveBulk: () => { pendingBulk = true; flush(); },
    // The next save is `state` whole, in place of everything stored (a snapshot is taken first).
    queueRestore: (state) => { pendingRestore = state; },
    // Every edit is saved a moment after it; a change clears a refusal that waited for one.
    watchStore: () => subscribe(app.store, () => {
      if (app.ui.saveAction === 'training' || app.ui.saveAction === 'retry') app.ui.saveAction = '';
      schedule();
    }),
  };
}
