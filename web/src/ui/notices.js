// The page's notices (the boxes at the window's corner) as a list, newest last. A notice with a `key` stands
// for one thing (the last export, one file): a later notice with that key replaces it where it was, so
// that no two of them stand side by side saying different things. An error, and a notice given `keep`
// UNTIL_CLOSED, stays until the person closes it: later notices never push it out of the list or the corner.

export const NOTICES_KEPT = 5;
// How many notices the corner shows at once.
export const NOTICES_SHOWN = 3;
// A notice that names a file or a place to open by hand stays long enough to be read and copied (ms).
export const PLACE_NOTE_KEEP_MS = 30000;
// A notice that says what only it tells (what the load deleted or rewrote) stays until it is closed.
export const UNTIL_CLOSED = Infinity;
// The key of the notice that tells how the last export ended, off the reports screen.
export const EXPORT_NOTICE = 'export';

export const staysUntilClosed = (n) => n.level === 'error' || n.keep === UNTIL_CLOSED;

// The newest `room` notices of `notices`, those that stay until closed before the others, in their order.
function newest(notices, room) {
  const lasting = notices.filter(staysUntilClosed).slice(-room);
  const left = room - lasting.length;
  const timed = left > 0 ? notices.filter((n) => !staysUntilClosed(n)).slice(-left) : [];
  const chosen = new Set([...lasting, ...timed]);
  return notices.filter((n) => chosen.has(n));
}

export function withNotice(notices, notice) {
  const others = notice.key ? notices.filter((n) => n.key !== notice.key) : notices;
  return [...newest(others, NOTICES_KEPT - 1), notice];
}

// The notices the corner shows.
export function shownNotices(notices) {
  return newest(notices, NOTICES_SHOWN);
}
