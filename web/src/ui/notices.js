// The page's notices (the boxes at the window's corner) as a list, newest last. A notice with a `key` stands
// for one thing (the last export, one file): a later notice with that key replaces it where it was, so
// that no two of them stand side by side saying different things.
// A notice given `keep` UNTIL_CLOSED leaves the list and the corner only when the person closes it: it
// holds its place whatever comes after it. An error also stays until it is closed, but among the errors
// only the newest have places: the places left beside the kept notices go to the newest errors first, then
// to the newest of the others. Only the load gives an UNTIL_CLOSED notice, once per page.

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

// The notices that fill `room` places, in their order: every UNTIL_CLOSED notice, then the newest errors,
// then the newest of the others, as long as places are left.
function newest(notices, room) {
  const chosen = new Set(notices.filter((n) => n.keep === UNTIL_CLOSED));
  for (const rank of [(n) => n.level === 'error', () => true]) {
    const left = room - chosen.size;
    if (left <= 0) break;
    for (const n of notices.filter((x) => !chosen.has(x) && rank(x)).slice(-left)) chosen.add(n);
  }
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
