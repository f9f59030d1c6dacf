// A stand-in for the native side's storage roads, written from the message contract: paged reads of 100
// items, pages over 210,000 bytes of JSON sent as base64 fragments of 72,000 bytes, and staged patches
// applied the way the store stages them (writes before removals in a chunk, fragment sets last), and the
// forced snapshots a month purge, a bulk change and a restore ask for, kept as what they hold (`copies`); the
// header gives the time of the last save stored (`lastSavedAt`), as the store keeps it.
// Used by the tests, the benchmark and the preview harness (dev/); it keeps items by kind and row key like the database does.

import { ITEM_KINDS, itemKey } from '../src/state/model.js';

const encoder = new TextEncoder();

function base64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// The row key of a whole save's item, as the store gives it: its own key, or, when that is empty or an
// earlier item holds it, one made from its position, so that no item is lost.
function rowKey(rows, own, index) {
  if (own !== '' && !rows.has(own)) return own;
  const key = 'row-' + index + '-' + own;
  if (!rows.has(key)) return key;
  for (let n = 2; ; n += 1) if (!rows.has(key + '-' + n)) return key + '-' + n;
}

export const PAGE_LIMIT = 100;
export const PAGE_BYTES = 210000;
export const FRAGMENT_BYTES = 72000;
export const SAVED_AT = '2026-01-02T00:00:00Z'; // the time the stand-in gives every save it stores

export class FakeNative {
  constructor(state = { settings: {} }, revision = 0) {
    this.sections = new Map();
    this.items = {};
    for (const kind of ITEM_KINDS) this.items[kind] = new Map();
    for (const [key, value] of Object.entries(state)) {
      if (ITEM_KINDS.includes(key)) {
        value.forEach((item, i) => this.items[key].set(rowKey(this.items[key], itemKey(key, item), i), { position: i, value: structuredClone(item) }));
      } else this.sections.set(key, structuredClone(value));
    }
    this.revision = revision;
    this.load = null;
    this.patch = null;
    this.copies = []; // the forced snapshots, oldest first: {revision, state}
    this.lastSavedAt = '2026-01-01T00:00:00Z'; // every save stored after this one is stamped SAVED_AT
  }

  forcedCopy() {
    this.copies.push({ revision: this.revision, state: this.state() });
  }

  state() {
    const out = Object.fromEntries(this.sections);
    for (const kind of ITEM_KINDS) {
      out[kind] = [...this.items[kind].values()].sort((a, b) => a.position - b.position).map((r) => r.value);
    }
    return out;
  }

  // --- paged load ---
  startLoad(token = 'T-' + Math.random().toString(36).slice(2)) {
    const counts = Object.fromEntries(ITEM_KINDS.map((k) => [k, this.items[k].size]));
    const first = ['employees', 'records'].find((k) => counts[k] > 0) || 'sourceArchives';
    // The rows in position order, read once per load as the database's ordered reads would give them.
    const ordered = Object.fromEntries(ITEM_KINDS.map((k) => [k, [...this.items[k].values()].sort((a, b) => a.position - b.position).map((r) => r.value)]));
    this.load = { token, counts, ordered, kind: first, offset: 0, payload: null, index: 0, fkind: '', foffset: 0 };
    return ['receiveNativePagedHeader', {
      mode: 'school', token, initial: true, revision: this.revision, counts,
      sections: Object.fromEntries(this.sections), lastSavedAt: this.lastSavedAt,
    }];
  }

  nextKind(kind) {
    if (kind === 'sourceArchives') return 'done';
    const i = ITEM_KINDS.indexOf(kind);
    return ITEM_KINDS.slice(i + 1, 2).find((k) => this.load.counts[k] > 0) || 'sourceArchives';
  }

  // Answers one page message; returns [replyName, payload] or null (ignored).
  handle(name, body) {
    const load = this.load;
    if (name === 'loadStatePage') {
      if (!load || body.token !== load.token || body.kind !== load.kind || body.offset !== load.offset || load.payload) return null;
      const rows = load.ordered[body.kind].slice(body.offset, body.offset + PAGE_LIMIT);
      const end = body.offset + rows.length;
      if (end >= load.counts[body.kind]) { load.kind = this.nextKind(body.kind); load.offset = 0; }
      else load.offset = end;
      const payload = encoder.encode(JSON.stringify(rows));
      if (payload.length <= PAGE_BYTES) {
        return ['receiveNativePagedPage', { token: load.token, mode: 'school', kind: body.kind, offset: body.offset, rows }];
      }
      Object.assign(load, { payload, index: 0, fkind: body.kind, foffset: body.offset });
      return this.fragment();
    }
    if (name === 'loadStateFragment') {
      if (!load || body.token !== load.token || !load.payload || body.index !== load.index) return null;
      return this.fragment();
    }
    if (name === 'finishPagedLoad') {
      if (!load || body.token !== load.token || load.kind !== 'done') return null;
      this.load = null;
      return ['receiveNativePagedComplete', { mode: 'school', token: body.token }];
    }
    if (name === 'beginStatePatch') {
      if (this.patch || this.load) { this.patch = null; return this.saveStatus(body.requestId, false, 'هناك عملية تخزين أو قراءة جارية'); }
      if (body.revision !== this.revision) return this.saveStatus(body.requestId, false, 'تعذّر التحقق من سلامة النسخة: تغيير قاعدة البيانات أثناء فتحها');
      if (body.beforeBulkChange === true || body.beforeRestore === true) this.forcedCopy();
      this.patch = { id: body.requestId, next: 0, chunks: [] };
      return ['receiveNativePatchReady', { mode: 'school', requestId: body.requestId }];
    }
    if (name === 'statePatchPart') {
      const p = this.patch;
      if (!p) return null;
      const size = encoder.encode(JSON.stringify(body.changes)).length;
      const entries = ['sections', 'items', 'fragments', 'removedSections', 'removedItems']
        .reduce((n, l) => n + (Array.isArray(body.changes[l]) ? body.changes[l].length : 0), 0);
      if (body.requestId !== p.id || body.sequence !== p.next || size >= 650000 || entries > 500) {
        this.patch = null;
        return this.saveStatus(p.id, false, 'دفعة غير متسلسلة أو غير صالحة');
      }
      p.chunks.push(structuredClone(body.changes));
      p.next += 1;
      return ['receiveNativePatchPartStatus', { mode: 'school', requestId: body.requestId, sequence: body.sequence }];
    }
    if (name === 'commitStatePatch') {
      const p = this.patch;
      if (!p || body.requestId !== p.id || body.partCount !== p.next) return null;
      this.patch = null;
      this.applyChunks(p.chunks);
      this.revision += 1;
      this.lastSavedAt = SAVED_AT;
      return ['receiveNativeSaveStatus', { mode: 'school', requestId: p.id, ok: true, revision: this.revision, savedAt: SAVED_AT }];
    }
    if (name === 'saveState') {
      const state = JSON.parse(body.data);
      if (body.beforeRestore === true || body.beforeBulkChange === true) this.forcedCopy();
      const fresh = new FakeNative(state, this.revision + 1);
      this.sections = fresh.sections;
      this.items = fresh.items;
      this.revision = fresh.revision;
      this.lastSavedAt = SAVED_AT;
      return this.saveStatus(body.requestId, true);
    }
    if (name === 'prepareMonthPurge') {
      this.forcedCopy();
      return ['receiveNativeMonthPurgeReady', { mode: 'school', token: body.token, ok: true }];
    }
    return null;
  }

  saveStatus(requestId, ok, error) {
    const reply = { mode: 'school', requestId, ok };
    if (ok) reply.savedAt = SAVED_AT; else reply.error = error;
    return ['receiveNativeSaveStatus', reply];
  }

  fragment() {
    const load = this.load;
    const start = load.index * FRAGMENT_BYTES;
    const end = Math.min(load.payload.length, start + FRAGMENT_BYTES);
    const last = end === load.payload.length;
    const reply = ['receiveNativePagedFragment', {
      mode: 'school', token: load.token, kind: load.fkind, offset: load.foffset, index: load.index,
      base64: base64(load.payload.subarray(start, end)), last,
    }];
    load.index += 1;
    if (last) load.payload = null;
    return reply;
  }

  applyChunks(chunks) {
    const writes = new Map();
    const stage = (op) => writes.set(op.target, op);
    const target = (kind, key) => (kind ? kind + '\u0000' + key : '\u0000' + key);
    const fragments = new Map();
    for (const c of chunks) {
      for (const s of c.sections || []) stage({ target: target('', s.key), section: s.key, value: s.value });
      for (const i of c.items || []) stage({ target: target(i.kind, i.key), kind: i.kind, key: i.key, position: i.position, value: i.value });
      for (const f of c.fragments || []) {
        if (!fragments.has(f.id)) fragments.set(f.id, []);
        fragments.get(f.id)[f.part] = f.text;
      }
      for (const key of c.removedSections || []) stage({ target: target('', key), section: key, remove: true });
      for (const r of c.removedItems || []) stage({ target: target(r.kind, r.key), kind: r.kind, key: r.key, remove: true });
    }
    for (const id of [...fragments.keys()].sort()) {
      const op = JSON.parse(fragments.get(id).join(''));
      if (op.type === 'section') stage({ target: target('', op.key), section: op.key, value: op.value });
      if (op.type === 'item') stage({ target: target(op.kind, op.key), kind: op.kind, key: op.key, position: op.position, value: op.value });
      if (op.type === 'removedSection') stage({ target: target('', op.key), section: op.key, remove: true });
      if (op.type === 'removedItem') stage({ target: target(op.kind, op.key), kind: op.kind, key: op.key, remove: true });
    }
    for (const op of writes.values()) {
      if (op.section !== undefined) {
        if (op.remove) this.sections.delete(op.section); else this.sections.set(op.section, op.value);
      } else if (op.remove) this.items[op.kind].delete(op.key);
      else this.items[op.kind].set(op.key, { position: op.position, value: op.value });
    }
  }
}

// Runs the page's side (a function from reply to the next message) against the fake until it goes quiet.
export function converse(native, first, onReply) {
  let message = first;
  let steps = 0;
  while (message) {
    const reply = native.handle(message.name, message.body);
    if (!reply) return steps;
    steps += 1;
    message = onReply(reply[0], reply[1]);
  }
  return steps;
}
