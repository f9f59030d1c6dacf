// The save roads as the page runs them: one road at a time (state/saver.js holds the protocol), started a
// moment after the last edit, given up after a long silence, and a failed road's edits kept for the next.
// Other roads follow the ends of the saves (a restore, a month purge) through `follow`; savingEnd.js
// settles each end.

import * as bridge from '../bridge.js';
import { isBusy, onPartStatus, onPatchReady, onSaveStatus, startPatch, startWhole } from '../state/saver.js';
import { changedSinceSave, finder, savedUpTo, subscribe, takeTouched } from '../state/store.js';
import { createSettling } from './savingEnd.js';

export const SAVE_DELAY_MS = 600;
// A save road without any answer for this long is given up, so that the page never waits silently.
const ROAD_SILENCE_MS = 120000;

// Every outcome names the road it ends: `restore` (a backup saved in place of everything stored) and `bulk`
// (the road that carried a month purge's removal), so that a follower answers its own road only; `forcedCopy`
// says that the road asked the native side for a forced copy of the stored state before it.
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
  let bulkCopied = null; // the revision a forced copy of the stored state was taken at for the pending bulk change
  let pendingRestore = null;
  let inFlight = null; // the touched keys of the running patch, given back to the store if it fails
  let carrying = null; // what the running road carries: {version, restore, bulk, whole}
  const settle = createSettling({ app, emit, alert, reload, followers, flush: () => flush(),
    waiting: () => Boolean(pendingRestore || pendingBulk) });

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
    // A bulk change asks for a forced copy first, unless one was taken of the very revision it changes: as a
    // patch or, while the page saves whole, as a whole save.
    const forceCopy = bulk && bulkCopied !== app.saver.revision;
    bulkCopied = null;
    if (app.ui.wholeSaves && !changedSinceSave(app.store)) {
      // The state stored by the last whole save is the state shown: saving it again would only start the
      // next save, and so on for as long as the page runs.
      for (const f of followers) f.idle?.({ bulk });
      return;
    }
    const version = app.store.version;
    inFlight = takeTouched(app.store);
    const whole = app.ui.wholeSaves;
    const message = whole ? startWhole(app.saver, app.store.state, { bulk: forceCopy })
      : startPatch(app.saver, app.store.state, inFlight, { bulk: forceCopy, find: finder(app.store) });
    if (!message) {
      savedUpTo(app.store, version); // nothing touched: what is stored is what the page holds
      for (const f of followers) f.idle?.({ bulk });
      return;
    }
    carrying = { version, restore: false, bulk, whole, forcedCopy: forceCopy };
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
    const touched = inFlight;
    inFlight = null;
    settle({ ...result, restore: carried.restore, bulk: carried.bulk, forcedCopy: Boolean(carried.forcedCopy) }, carried, touched);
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
    // The next save carries a bulk change (a month purge's removal). It asks for a forced snapshot first
    // unless `copiedAt` names the revision such a copy was just taken at and the stored state is still at it
    // when the save starts (no save stored anything since).
    saveBulk: (copiedAt = null) => { pendingBulk = true; bulkCopied = copiedAt; flush(); },
    // The next save is `state` whole, in place of everything stored (a snapshot is taken first).
    queueRestore: (state) => { pendingRestore = state; },
    // Every edit is saved a moment after it; a change clears a refusal that waited for one.
    watchStore: () => subscribe(app.store, () => {
      if (app.ui.saveAction === 'training' || app.ui.saveAction === 'retry') app.ui.saveAction = '';
      schedule();
    }),
  };
}
