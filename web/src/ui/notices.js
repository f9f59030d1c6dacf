// The page's notices (the boxes at the window's corner) as a list, newest last. A notice with a `key` stands
// for one thing (the last export, one file): a later notice with that key replaces it where it was, so
// that no two of them stand side by side saying different things.

export const NOTICES_KEPT = 5;
// A notice that names a file or a place to open by hand stays long enough to be read and copied (ms).
export const PLACE_NOTE_KEEP_MS = 30000;
// The key of the notice that tells how the last export ended, off the reports screen.
export const EXPORT_NOTICE = 'export';

export function withNotice(notices, notice) {
  const others = notice.key ? notices.filter((n) => n.key !== notice.key) : notices;
  return [...others.slice(-(NOTICES_KEPT - 1)), notice];
}
