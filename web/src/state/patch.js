// Staged patches: what changed since the last stored state, cut into numbered parts that the native side
// accepts. Each part's "changes" object serialises to fewer than PART_BYTE_LIMIT bytes of compact JSON
// (UTF-8) and holds at most PART_ENTRY_LIMIT entries over all its lists. An entry too large for any part
// travels as patch fragments: its operation's JSON text cut into pieces, joined again by the native side.

import { ITEM_KINDS, RESERVED_SECTION, isItemKind, itemKey } from './model.js';

export const PART_BYTE_LIMIT = 650000; // a part must stay below this (exclusive)
export const PART_ENTRY_LIMIT = 500; // entries of all lists of one part (inclusive)
// Raw UTF-8 bytes of one fragment piece. The native limit is 150,000; JSON escaping can grow a text up to
// six times (control characters become \uXXXX), so 100,000 keeps any escaped piece inside one part.
export const FRAGMENT_PIECE_BYTES = 100000;
const FRAGMENT_TOTAL_LIMIT = 100000;

// Byte length of a string in UTF-8, without allocating an encoded copy.
export function utf8Length(text) {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) bytes += 1;
    else if (c < 0x800) bytes += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length &&
             (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) { bytes += 4; i++; }
    else bytes += 3; // other BMP characters; a lone surrogate serialises as U+FFFD (3 bytes)
  }
  return bytes;
}

// Row keys that the page cannot patch safely: empty or repeated own keys. The native store gives such
// items positional fallback keys that the page does not know, so a state holding any is saved whole.
export function irregularKeys(state) {
  const found = [];
  for (const kind of ITEM_KINDS) {
    const seen = new Set();
    for (const item of state[kind] || []) {
      const key = itemKey(kind, item);
      const empty = kind === 'records' ? key.split('\u001f').some((part) => part === '') : key === '';
      if (empty || seen.has(key)) found.push({ kind, key });
      seen.add(key);
    }
  }
  return found;
}

// What the page changed, as sets of keys: top-level sections and, per item kind, row keys. The store adds
// every key it writes or removes; a key's current value (or its absence) is what the patch sends.
export function emptyTouched() {
  return { sections: new Set(), items: { employees: new Set(), records: new Set(), sourceArchives: new Set() } };
}

export function mergeTouched(into, from) {
  for (const key of from.sections) into.sections.add(key);
  for (const kind of ITEM_KINDS) for (const key of from.items[kind]) into.items[kind].add(key);
  return into;
}

export function isEmptyTouched(touched) {
  return !touched.sections.size && ITEM_KINDS.every((kind) => !touched.items[kind].size);
}

// Finds an item of the state by kind and row key (a linear index built once per kind).
export function indexFinder(state) {
  const maps = {};
  return (kind, key) => {
    if (!maps[kind]) maps[kind] = new Map((state[kind] || []).map((item) => [itemKey(kind, item), item]));
    return maps[kind].get(key) || null;
  };
}

// The patch entries for the touched keys, in the native chunk form: a key present in the state is written
// (items with their array index as position), an absent one removed. Removing a key the database does not
// hold changes nothing there.
export function changesFor(state, touched, find = indexFinder(state)) {
  const changes = { sections: [], items: [], removedSections: [], removedItems: [] };
  for (const key of touched.sections) {
    if (key === RESERVED_SECTION || isItemKind(key)) continue;
    if (state[key] !== undefined) changes.sections.push({ key, value: state[key] });
    else changes.removedSections.push(key);
  }
  for (const kind of ITEM_KINDS) {
    for (const key of touched.items[kind]) {
      const item = find(kind, key);
      if (!item) { changes.removedItems.push({ kind, key }); continue; }
      const position = state[kind].indexOf(item);
      changes.items.push({ kind, key, position: position >= 0 ? position : state[kind].length, value: item });
    }
  }
  return changes;
}

export function isEmptyChanges(changes) {
  return !changes.sections.length && !changes.items.length &&
         !changes.removedSections.length && !changes.removedItems.length;
}

const LISTS = ['sections', 'items', 'fragments', 'removedSections', 'removedItems'];
// {"sections":[],"items":[],"fragments":[],"removedSections":[],"removedItems":[]} plus slack.
const PART_OVERHEAD = 96;

// Cuts a diff into parts: an array of "changes" objects, each within both limits. Writes come before
// removals within a part, so a key written and removed in one diff would end removed; a diff never holds
// both for one key.
export function buildParts(changes, makeFragmentId = defaultFragmentId()) {
  const entries = [];
  for (const e of changes.sections) entries.push(['sections', e]);
  for (const e of changes.items) entries.push(['items', e]);
  for (const e of changes.removedSections) entries.push(['removedSections', e]);
  for (const e of changes.removedItems) entries.push(['removedItems', e]);

  const parts = [];
  let part = null;
  let count = 0;
  let bytes = 0;
  const push = (list, entry, size) => {
    if (!part || count + 1 > PART_ENTRY_LIMIT || bytes + size + 1 >= PART_BYTE_LIMIT - PART_OVERHEAD) {
      part = {};
      parts.push(part);
      count = 0;
      bytes = 0;
    }
    (part[list] ||= []).push(entry);
    count += 1;
    bytes += size + 1;
  };

  for (const [list, entry] of entries) {
    const size = utf8Length(JSON.stringify(entry));
    if (size + 1 < PART_BYTE_LIMIT - PART_OVERHEAD) {
      push(list, entry, size);
      continue;
    }
    for (const fragment of fragmentsFor(list, entry, makeFragmentId())) {
      push('fragments', fragment, utf8Length(JSON.stringify(fragment)));
    }
  }
  for (const p of parts) {
    for (const list of LISTS) if (!p[list]) p[list] = [];
  }
  return parts;
}

function defaultFragmentId() {
  const stamp = Date.now().toString(36);
  let n = 0;
  return () => 'op-' + stamp + '-' + String(n++).padStart(6, '0');
}

// The operation a fragment set carries, in the form the native side reads after joining its pieces.
function operationFor(list, entry) {
  switch (list) {
    case 'sections': return { type: 'section', key: entry.key, value: entry.value };
    case 'items': return { type: 'item', kind: entry.kind, key: entry.key, position: entry.position, value: entry.value };
    case 'removedSections': return { type: 'removedSection', key: entry };
    default: return { type: 'removedItem', kind: entry.kind, key: entry.key };
  }
}

export function fragmentsFor(list, entry, id) {
  const pieces = splitUtf8(JSON.stringify(operationFor(list, entry)), FRAGMENT_PIECE_BYTES);
  if (pieces.length > FRAGMENT_TOTAL_LIMIT) throw new Error('تعديل أكبر من أن يُحفظ.');
  return pieces.map((text, part) => ({ id, part, total: pieces.length, text }));
}

// Cuts a text into pieces of at most maxBytes UTF-8 bytes, never inside a surrogate pair.
export function splitUtf8(text, maxBytes) {
  const pieces = [];
  let start = 0;
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const pair = c >= 0xd800 && c <= 0xdbff && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00;
    const size = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
    if (bytes + size > maxBytes) {
      pieces.push(text.slice(start, i));
      start = i;
      bytes = 0;
    }
    bytes += size;
    if (pair) i++;
  }
  pieces.push(text.slice(start));
  return pieces;
}
