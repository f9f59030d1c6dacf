// The copies made from this page since the backup status was read (the page's backupMade), and the answer
// the backup panel gives under its «نسخ احتياطي الآن»: pure steps over that record.

export const NO_COPIES = Object.freeze({ count: 0, at: '', failedAt: '', failure: '', copies: [], checked: null });

// `made` (the page's backupMade, or null) with one more copy: {why: 'now' | 'purge', at, month, again}, `again`
// marking a purge's second copy (its removal's own, after a save stored between).
export function withCopy(made, copy) {
  const before = made || NO_COPIES;
  return { ...before, count: before.count + 1, at: copy.at, copies: [...before.copies, copy] };
}

// The panel's answer under its button, from the page's backupMade (or null):
//   {kind: 'saved', at}               the button's last copy, when no failure of the button came after it;
//   {kind: 'failed', at, failure}     the button's last failure, while nothing since made or checked a copy;
//   {kind: 'since', failedAt, since}  that failure, then the first copy made or checked after it (a copy of
//                                     withCopy, or the `checked` of withChecked);
//   null when the button has not been answered.
export function backupAnswer(made) {
  if (!made) return null;
  const asked = made.copies.filter((c) => c.why === 'now').pop();
  if (!made.failedAt || (asked && made.failedAt <= asked.at)) return asked ? { kind: 'saved', at: asked.at } : null;
  const since = [...made.copies, made.checked].filter((c) => c && c.at > made.failedAt)
    .reduce((first, c) => (first && first.at <= c.at ? first : c), null);
  return since ? { kind: 'since', failedAt: made.failedAt, since } : { kind: 'failed', at: made.failedAt, failure: made.failure };
}

// `made` with word that the copies went through after all: {why, at}, `why` being 'save' (a save stored the
// data and took its copies) or 'verify' (the newest copy passed a verification). Taken only as the answer to
// a failure of the button that nothing answered yet; otherwise `made` is given back as it was.
export function withChecked(made, checked) {
  if (backupAnswer(made)?.kind !== 'failed') return made;
  return { ...made, checked };
}
