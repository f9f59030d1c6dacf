// The page's side of the paged load. The native side sends a header when the page has loaded; the page then
// asks for the items kind by kind ("employees", "records", "sourceArchives") in pages of up to 100, joins a
// page that comes as base64 fragments, and closes the load with "finishPagedLoad". A new header replaces a
// running load; replies that carry another token are ignored.
//
// The loader is pure: each `on…` function takes a reply payload and returns the message to post next
// ({name, body}) or null. `loader.phase` is 'idle', 'loading', 'finishing', 'done' or 'failed'.

import { DATASET, ITEM_KINDS } from './model.js';
import { BLOCKED_NOTICE } from '../nativeTexts.js';

export { BLOCKED_NOTICE };

export function createLoader() {
  return { phase: 'idle', token: '', error: '', blocked: false, result: null, current: null };
}

function count(counts, kind) {
  const n = counts[kind];
  return Number.isInteger(n) && n > 0 ? n : 0;
}

// The kind after `kind` (null for the first request): the next one with items, "sourceArchives" when no
// later kind has items (it is always read, maybe as one empty page), then "done".
export function nextKind(counts, kind) {
  if (kind === 'sourceArchives') return 'done';
  const start = kind === null ? 0 : ITEM_KINDS.indexOf(kind) + 1;
  for (let i = start; i < ITEM_KINDS.length - 1; i++) {
    if (count(counts, ITEM_KINDS[i]) > 0) return ITEM_KINDS[i];
  }
  return 'sourceArchives';
}

function pageRequest(load) {
  return { name: 'loadStatePage', body: { token: load.token, mode: load.mode, kind: load.kind, offset: load.offset } };
}

function fail(loader, error) {
  loader.phase = 'failed';
  loader.error = error;
  loader.current = null;
  return null;
}

export function onHeader(loader, header) {
  if (!header || typeof header.token !== 'string') return null;
  const counts = header.counts && typeof header.counts === 'object' ? header.counts : {};
  const sections = header.sections && typeof header.sections === 'object' && !Array.isArray(header.sections)
    ? { ...header.sections } : {};
  const load = {
    token: header.token,
    mode: typeof header.mode === 'string' ? header.mode : DATASET,
    revision: Number.isInteger(header.revision) ? header.revision : 0,
    lastSavedAt: typeof header.lastSavedAt === 'string' ? header.lastSavedAt : '',
    counts,
    sections,
    items: { employees: [], records: [], sourceArchives: [] },
    kind: nextKind(counts, null),
    offset: 0,
    fragments: null, // {kind, offset, next, chunks: Uint8Array[]} while a page arrives in fragments
  };
  Object.assign(loader, { phase: 'loading', token: header.token, error: '', blocked: false, result: null, current: load });
  return pageRequest(load);
}

function acceptRows(loader, load, kind, offset, rows) {
  if (!Array.isArray(rows) || !rows.every((r) => r !== null && typeof r === 'object' && !Array.isArray(r))) {
    return fail(loader, 'وصلت صفحة بيانات غير صالحة.');
  }
  for (const row of rows) load.items[kind].push(row);
  const total = count(load.counts, kind);
  const end = offset + rows.length;
  if (end >= total) {
    load.kind = nextKind(load.counts, kind);
    load.offset = 0;
  } else if (rows.length === 0) {
    return fail(loader, 'وصلت صفحة ناقصة من قاعدة البيانات.');
  } else {
    load.offset = end;
  }
  if (load.kind === 'done') {
    loader.phase = 'finishing';
    return { name: 'finishPagedLoad', body: { mode: load.mode, token: load.token } };
  }
  return pageRequest(load);
}

function current(loader, token) {
  const load = loader.current;
  if (!load || token !== load.token || (loader.phase !== 'loading' && loader.phase !== 'finishing')) return null;
  return load;
}

export function onPage(loader, page) {
  const load = current(loader, page && page.token);
  if (!load || load.fragments || page.kind !== load.kind || page.offset !== load.offset) return null;
  return acceptRows(loader, load, page.kind, page.offset, page.rows);
}

export function onFragment(loader, fragment, decodeBase64 = base64ToBytes) {
  const load = current(loader, fragment && fragment.token);
  if (!load || typeof fragment.base64 !== 'string') return null;
  if (!load.fragments) {
    if (fragment.index !== 0 || fragment.kind !== load.kind || fragment.offset !== load.offset) return null;
    load.fragments = { kind: fragment.kind, offset: fragment.offset, next: 0, chunks: [] };
  }
  const pending = load.fragments;
  if (fragment.index !== pending.next || fragment.kind !== pending.kind || fragment.offset !== pending.offset) return null;
  try {
    pending.chunks.push(decodeBase64(fragment.base64));
  } catch {
    return fail(loader, 'تعذّرت قراءة جزء من صفحة البيانات.');
  }
  pending.next += 1;
  if (fragment.last !== true) {
    return { name: 'loadStateFragment', body: { token: load.token, index: pending.next } };
  }
  load.fragments = null;
  let rows;
  try {
    rows = JSON.parse(joinUtf8(pending.chunks));
  } catch {
    return fail(loader, 'تعذّرت قراءة صفحة بيانات مجزأة.');
  }
  return acceptRows(loader, load, pending.kind, pending.offset, rows);
}

export function onComplete(loader, reply) {
  const load = current(loader, reply && reply.token);
  if (!load || loader.phase !== 'finishing') return null;
  loader.phase = 'done';
  loader.current = null;
  const state = { ...load.sections };
  for (const kind of ITEM_KINDS) state[kind] = load.items[kind];
  loader.result = { state, revision: load.revision, lastSavedAt: load.lastSavedAt };
  return null;
}

// "receiveNativeModeError": ends a running load, and also a load that never started (a refused start).
// After a completed load it changes nothing.
export function onModeError(loader, reply) {
  if (loader.phase === 'done') return null;
  const error = reply && typeof reply.error === 'string' && reply.error ? reply.error : 'تعذّرت قراءة البيانات.';
  return fail(loader, error);
}

// A page notice: the blocked-dataset notice comes instead of a header.
export function onNotice(loader, notice) {
  if (notice && notice.message === BLOCKED_NOTICE && loader.phase === 'idle') {
    loader.blocked = true;
    return fail(loader, BLOCKED_NOTICE);
  }
  return null;
}

// The backup status follows the header (or the error that replaces it); arriving while no load has started,
// it means none will.
export function onBackupStatusSeen(loader) {
  if (loader.phase === 'idle') return fail(loader, 'لم تبدأ قراءة البيانات من قاعدة المدرسة.');
  return null;
}

export function base64ToBytes(text) {
  if (typeof atob === 'function') {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  return Uint8Array.from(Buffer.from(text, 'base64'));
}

// Joins decoded fragments in order and reads them as one UTF-8 text; a fragment boundary may fall inside a
// character, so the bytes are joined before decoding. Invalid UTF-8 throws.
export function joinUtf8(chunks) {
  let length = 0;
  for (const c of chunks) length += c.length;
  const all = new Uint8Array(length);
  let at = 0;
  for (const c of chunks) { all.set(c, at); at += c.length; }
  return new TextDecoder('utf-8', { fatal: true }).decode(all);
}
