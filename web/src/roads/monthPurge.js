// Deleting a month's attendance records: the native side takes a forced snapshot first ("prepareMonthPurge",
// answered by "receiveNativeMonthPurgeReady"), then the month's records go in one bulk change: a patch, or a
// whole save while the page saves whole. The purge ends with the save road that carries it, told to the
// person as a notice. The copy is told in the backup panel as soon as it is made, whatever becomes of the
// removal.
// One purge, one copy: the copy holds the stored state at the revision the page knows when it is ready, and
// the bulk change asks for no second one while the stored state is still at that revision. A save road still
// open may store after the copy was taken; the bulk change then asks for its own forced copy (saving.js), so
// that a copy always holds what the purge deletes.

import * as bridge from '../bridge.js';
import { monthRecordKeys, putRecords } from '../state/store.js';
import { withCopy } from '../state/backupCopies.js';
import { monthName } from '../reports/calendar.js';

export function createMonthPurge({ app, emit, notify }, saving) {
  function finish(ok, error = '') {
    const { month } = app.ui.purge;
    app.ui.purge = null;
    if (ok) notify('حُذفت سجلات شهر ' + monthName(month) + ' بعد أخذ نسخة احتياطية.', 'success');
    else notify('لم يكتمل حذف الشهر: ' + error, 'error');
    emit('purge');
  }

  // Only the road that carried the removal ends the purge: a save still running when the snapshot was ready
  // says nothing about it.
  const own = (road) => road.bulk && app.ui.purge && app.ui.purge.phase === 'saving';
  saving.follow({
    saved: (outcome) => {
      if (!own(outcome)) return;
      // The removal's own copy, after a save that stored between the first copy and it, is told as well.
      if (outcome.forcedCopy) {
        app.ui.backupMade = withCopy(app.ui.backupMade, { why: 'purge', at: new Date().toISOString(), month: app.ui.purge.month, again: true });
        emit('backup');
      }
      finish(true);
    },
    idle: (road) => { if (own(road)) finish(true); },
    failed: (outcome) => { if (own(outcome)) finish(false, outcome.error); },
  });

  return {
    // Starts the purge of `month` ("yyyy-MM") unless one runs or the page is not ready.
    purgeMonth: (month) => {
      if (app.ui.phase !== 'ready' || app.ui.purge) return;
      app.ui.purge = { month, token: 'month-' + month, phase: 'preparing' };
      emit('purge');
      bridge.prepareMonthPurge(month);
    },
    handlers: {
      monthPurgeReady: (p) => {
        const purge = app.ui.purge;
        if (!purge || p.token !== purge.token || purge.phase !== 'preparing') return;
        if (p.ok !== true) return finish(false, p.error || '');
        app.ui.backupMade = withCopy(app.ui.backupMade, { why: 'purge', at: new Date().toISOString(), month: purge.month });
        emit('backup');
        purge.phase = 'saving';
        putRecords(app.store, [], monthRecordKeys(app.store, purge.month));
        saving.saveBulk(app.saver.revision);
      },
    },
  };
}
