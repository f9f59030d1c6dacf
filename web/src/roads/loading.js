// The paged load as the page runs it (state/load.js holds the protocol): the replies feed the loader, the
// messages it gives are posted, and its end makes the page ready, or failed with the reason shown.

import * as bridge from '../bridge.js';
import { onBackupStatusSeen, onComplete, onFragment, onHeader, onModeError, onNotice, onPage } from '../state/load.js';
import { createSaver } from '../state/saver.js';
import { irregularKeys } from '../state/patch.js';
import { replaceState } from '../state/store.js';
import { RESTORED_KEY } from './restore.js';
import { UNTIL_CLOSED } from '../ui/notices.js';

// The native side sends the header (or the reason it cannot) as soon as the page has loaded; with nothing
// after this long the page stops waiting and offers a reload.
export const HEADER_WAIT_MS = 20000;

// Where the window keeps the stored revision its first page loaded: the application's opening.
export const OPENED_KEY = 'quorvel-opened-revision';

// `loaded` runs once the state is in the store (a new database's defaults are then saved).
// `memory` (the window's session storage) may hold the time of a restore that this load follows: it is told
// once, by this page. It also keeps the revision the application opened at, so that a page loaded again in
// the same window (after its web process ended, or a restore) knows whether anything was saved since.
export function createLoading({ app, emit, notify }, { headerWait = HEADER_WAIT_MS, memory = null, loaded }) {
  function restoredAt() {
    try {
      const at = memory?.getItem(RESTORED_KEY) || '';
      memory?.removeItem(RESTORED_KEY);
      return at;
    } catch {
      return '';
    }
  }

  // Whether a save was stored since the application opened, by an earlier page of this window: false for the
  // window's first page (which notes the revision it loaded), and when the window keeps nothing.
  function savedSinceOpening(revision) {
    try {
      const opened = memory?.getItem(OPENED_KEY);
      if (opened === null || opened === undefined) {
        memory?.setItem(OPENED_KEY, String(revision));
        return false;
      }
      return opened !== String(revision);
    } catch {
      return false;
    }
  }

  function step(message) {
    if (message) bridge.postMessage(message);
    if (app.loader.phase === 'failed' && app.ui.phase === 'loading') {
      app.ui.phase = 'failed';
      app.ui.loadError = app.loader.error;
      app.ui.blocked = app.loader.blocked;
      emit('phase');
    } else if (app.loader.phase === 'done' && app.ui.phase === 'loading') {
      const { state, revision, lastSavedAt } = app.loader.result;
      app.loader.result = null;
      app.saver = createSaver(revision, lastSavedAt);
      // Rows stored under keys the page cannot name (no id, a repeated one, two records of one employee and
      // day) are replaced by one whole save of the state as the load held it below; after it the page
      // patches again (roads/saving.js).
      app.ui.wholeSaves = irregularKeys(state).length > 0;
      const fixed = replaceState(app.store, state);
      app.ui.openedVersion = app.store.version;
      app.ui.restoredAt = restoredAt();
      // A page loaded again after saves of this run tells the stored state's last save; after a restore the
      // restore is the news.
      if (savedSinceOpening(revision) && !app.ui.restoredAt) app.ui.lastSavedAt = lastSavedAt;
      app.ui.phase = 'ready';
      // What the load mended, left out or kept though a screen would not store it, in one notice. It is the
      // only place that says what the load deleted or rewrote (the mends are saved at once), so it stays until
      // the person closes it; and it is given before any screen is drawn, which neither it nor the save of the
      // mends then waits on.
      if (fixed.notes.length) notify(fixed.notes.join(' '), 'warn', { keep: UNTIL_CLOSED });
      try {
        emit('phase');
      } finally {
        loaded();
      }
    }
  }

  const handlers = {
    pagedHeader: (p) => {
      if (app.ui.phase !== 'loading' && app.ui.phase !== 'failed') return; // a loaded page is not loaded twice
      app.ui.phase = 'loading';
      step(onHeader(app.loader, p));
    },
    pagedPage: (p) => step(onPage(app.loader, p)),
    pagedFragment: (p) => step(onFragment(app.loader, p)),
    pagedComplete: (p) => step(onComplete(app.loader, p)),
    modeError: (p) => {
      if (app.ui.phase === 'loading') step(onModeError(app.loader, p));
      else if (p.error) notify(p.error, 'error');
    },
  };

  return {
    handlers,
    // A page notice while loading: the blocked-dataset notice replaces the header.
    notice: (p) => { if (app.ui.phase === 'loading') step(onNotice(app.loader, p)); },
    // The backup status follows the header; before any header it means no load comes.
    backupSeen: () => { if (app.ui.phase === 'loading') step(onBackupStatusSeen(app.loader)); },
    watchHeader: () => {
      if (app.ui.phase !== 'loading') return;
      setTimeout(() => {
        if (app.ui.phase === 'loading' && app.loader.phase === 'idle') step(onBackupStatusSeen(app.loader));
      }, headerWait);
    },
  };
}
