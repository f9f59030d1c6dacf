// The backup status the native side sends after every load, the person's backup verification, and the
// approval images (the stamp and signatures that the reports carry).

import * as bridge from '../bridge.js';

export function createBackups({ app, emit }, loading) {
  return {
    verifyBackup: () => {
      const requestId = 'verify-' + Date.now().toString(36);
      app.ui.verifying = requestId;
      app.ui.verification = null;
      emit('backup');
      bridge.verifyBackup(requestId);
    },
    handlers: {
      backupStatus: (p) => {
        app.ui.backupStatus = p;
        loading.backupSeen();
        emit('backup');
      },
      backupVerification: (p) => {
        if (p.requestId !== app.ui.verifying) return;
        app.ui.verifying = '';
        app.ui.verification = p;
        emit('backup');
      },
      approvalAssets: (p) => {
        const images = p.images && typeof p.images === 'object' ? p.images : {};
        app.ui.approvals = { attendance: images.attendance || '', stamp: images.stamp || '', manager: images.manager || '' };
        emit('approvals');
      },
      approvalStatus: (p) => {
        if (!(p.key in app.ui.approvals)) return;
        if (typeof p.error === 'string') app.ui.approvalErrors = { ...app.ui.approvalErrors, [p.key]: p.error };
        else {
          app.ui.approvals = { ...app.ui.approvals, [p.key]: p.data || '' };
          app.ui.approvalErrors = { ...app.ui.approvalErrors, [p.key]: '' };
        }
        emit('approvals');
      },
    },
  };
}
