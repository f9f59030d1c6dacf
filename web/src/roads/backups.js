// The backup status the native side sends after every load, the person's backup now and backup
// verification, and the approval images (the stamp and signatures that the reports carry).
//
// The status is read only when the page loads (the native side sends it then, and on no request), so it is
// kept with the time it arrived; every copy made from this page since then (a backup now, the copy a month
// purge takes first) is told beside it (backupMade) instead of being left out of the panel that the person
// looks at. A restore reloads the page, and the status read then counts the copy taken before it.
// A failed backup now is told as the panel's answer only until something since made or checked a copy (a
// month purge's copy, a save whose copies went through, a verification that passed): the answer then names
// the first of these after the failure, so that an old failure is never shown as what holds now.

import * as bridge from '../bridge.js';
import { STORED_REFUSAL_HINT } from '../state/approvalImage.js';
import { BACKUP_FAILED, BACKUP_SAVED, PATCH_COPY_FAILED_LEAD, SAVE_COPY_FAILED_LEAD } from '../nativeTexts.js';
import { NO_COPIES, withChecked, withCopy } from '../state/backupCopies.js';

const copiesFailedNotice = (p) => p.level === 'warn' && typeof p.message === 'string' &&
  (p.message.startsWith(SAVE_COPY_FAILED_LEAD) || p.message.startsWith(PATCH_COPY_FAILED_LEAD));

export function createBackups({ app, emit }, loading, saving) {
  // Takes word that the copies went through (`why`: 'save' or 'verify'); gives whether the panel's answer changed.
  const checked = (why) => {
    const before = app.ui.backupMade;
    app.ui.backupMade = withChecked(before, { why, at: new Date().toISOString() });
    return app.ui.backupMade !== before;
  };
  // A save stores nothing until the copies it takes first are made, and warns before its answer when those
  // it takes after storing fail: a save that ends well without that warning found the day's copies in place.
  let copiesFailed = false;
  saving.follow({
    saved: () => {
      if (!copiesFailed && checked('save')) emit('backup');
      copiesFailed = false;
    },
    failed: () => { copiesFailed = false; },
  });

  return {
    backupNow: () => {
      if (app.ui.backingUp) return;
      app.ui.backingUp = true;
      emit('backup');
      if (!bridge.backupNow()) { app.ui.backingUp = false; emit('backup'); }
    },
    verifyBackup: () => {
      const requestId = 'verify-' + Date.now().toString(36);
      app.ui.verifying = requestId;
      app.ui.verification = null;
      emit('backup');
      bridge.verifyBackup(requestId);
    },
    // A plain page notice: the answer of a backup asked for here is also drawn in the backup panel. The
    // native side takes the snapshot at once, so a warning or error that comes while one is asked for is
    // its refusal, whatever its words.
    notice: (p) => {
      if (copiesFailedNotice(p)) copiesFailed = true;
      if (!app.ui.backingUp) return;
      const saved = p.message === BACKUP_SAVED;
      if (!saved && p.message !== BACKUP_FAILED && p.level !== 'error' && p.level !== 'warn') return;
      app.ui.backingUp = false;
      const at = new Date().toISOString();
      app.ui.backupMade = saved ? { ...withCopy(app.ui.backupMade, { why: 'now', at }), failedAt: '' }
        : { ...(app.ui.backupMade || NO_COPIES), failedAt: at, failure: String(p.message || BACKUP_FAILED) };
      emit('backup');
    },
    handlers: {
      backupStatus: (p) => {
        app.ui.backupStatus = p;
        app.ui.backupStatusAt = new Date().toISOString();
        app.ui.backupMade = null;
        loading.backupSeen();
        emit('backup');
      },
      backupVerification: (p) => {
        if (p.requestId !== app.ui.verifying) return;
        app.ui.verifying = '';
        app.ui.verification = p;
        if (p.ok === true) checked('verify');
        emit('backup');
      },
      approvalAssets: (p) => {
        const images = p.images && typeof p.images === 'object' ? p.images : {};
        app.ui.approvals = { attendance: images.attendance || '', stamp: images.stamp || '', manager: images.manager || '' };
        emit('approvals');
      },
      approvalStatus: (p) => {
        if (!(p.key in app.ui.approvals)) return;
        if (typeof p.error === 'string') {
          const hint = app.ui.approvalAsked[p.key] === 'store' ? ' ' + STORED_REFUSAL_HINT : '';
          app.ui.approvalErrors = { ...app.ui.approvalErrors, [p.key]: p.error + hint };
        } else {
          app.ui.approvals = { ...app.ui.approvals, [p.key]: p.data || '' };
          app.ui.approvalErrors = { ...app.ui.approvalErrors, [p.key]: '' };
        }
        emit('approvals');
      },
    },
  };
}
