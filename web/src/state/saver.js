// The save roads and the revision the page has edited against. Pure: every function returns the message to
// post next ({name, body}) or null, and replies are fed back in.
//
// Patch road: "beginStatePatch" (revision) → "receiveNativePatchReady" → "statePatchPart" 0..n-1, each
// answered by "receiveNativePatchPartStatus" → "commitStatePatch" → "receiveNativeSaveStatus" with the new
// revision. Whole road: "saveState" → "receiveNativeSaveStatus", whose reply carries no revision: a
// committed whole save raises the stored revision by exactly one, so the page counts it.
// One road at a time; a failure answer ends the road.

import { DATASET } from './model.js';
import { buildParts, changesFor, indexFinder, isEmptyChanges } from './patch.js';
import {
  SAVE_BLOCKED, SAVE_BUSY, SAVE_CHANGED_WHILE_OPENING, SAVE_DATABASE_CHANGED, SAVE_TRAINING_DATA, SAVE_TRAINING_IDENTITIES,
} from '../nativeTexts.js';

export function createSaver(revision, lastSavedAt = '') {
  return { revision, road: null, lastSavedAt, serial: 0 };
}

function nextRequestId(saver, prefix) {
  saver.serial += 1;
  return prefix + '-' + Date.now().toString(36) + '-' + saver.serial;
}

export function isBusy(saver) {
  return saver.road !== null;
}

// Opens a patch of the touched keys (their current values, or their removal); null when a road runs or
// nothing was touched. The caller keeps `touched` until the road ends: a failed road's keys are still to
// be saved. `bulk` asks the native side for a forced snapshot first (a bulk change, such as a month purge,
// with no copy taken of the stored state it changes).
export function startPatch(saver, state, touched, { bulk = false, find = indexFinder(state), makeFragmentId } = {}) {
  if (saver.road) return null;
  const changes = changesFor(state, touched, find);
  if (isEmptyChanges(changes)) return null;
  const parts = buildParts(changes, makeFragmentId);
  const requestId = nextRequestId(saver, 'patch');
  saver.road = { kind: 'patch', requestId, parts, next: -1 };
  const body = { mode: DATASET, requestId, revision: saver.revision };
  if (bulk) body.beforeBulkChange = true;
  return { name: 'beginStatePatch', body };
}

// The whole state in one message: a restore (beforeRestore) or a state the page cannot patch. `bulk` asks
// for a forced snapshot first, as a patch's does (a month purge's removal with no copy of what it changes).
export function startWhole(saver, state, { beforeRestore = false, bulk = false } = {}) {
  if (saver.road) return null;
  const requestId = nextRequestId(saver, 'save');
  const data = JSON.stringify(state);
  saver.road = { kind: 'whole', requestId };
  const body = { data, mode: DATASET, requestId };
  if (beforeRestore) body.beforeRestore = true;
  if (bulk) body.beforeBulkChange = true;
  return { name: 'saveState', body };
}

function partMessage(road, sequence) {
  return { name: 'statePatchPart', body: { requestId: road.requestId, mode: DATASET, sequence, changes: road.parts[sequence] } };
}

export function onPatchReady(saver, reply) {
  const road = saver.road;
  if (!road || road.kind !== 'patch' || reply.requestId !== road.requestId || road.next !== -1) return null;
  road.next = 0;
  return partMessage(road, 0);
}

export function onPartStatus(saver, reply) {
  const road = saver.road;
  if (!road || road.kind !== 'patch' || reply.requestId !== road.requestId || reply.sequence !== road.next) return null;
  road.next += 1;
  if (road.next < road.parts.length) return partMessage(road, road.next);
  return { name: 'commitStatePatch', body: { requestId: road.requestId, mode: DATASET, partCount: road.parts.length } };
}

// Ends the road named by the reply. Returns null for a reply of no running road, else
// {ok, kind, error, action}: action is 'reload' (busy or the database changed: the page must read the state
// again), 'training' (training identities refused), 'blocked', or 'retry' (edits kept for the next save).
export function onSaveStatus(saver, reply) {
  const road = saver.road;
  if (!road || reply.requestId !== road.requestId) return null;
  saver.road = null;
  if (reply.ok === true) {
    if (road.kind === 'patch' && Number.isInteger(reply.revision)) saver.revision = reply.revision;
    else saver.revision += 1;
    if (typeof reply.savedAt === 'string' && reply.savedAt) saver.lastSavedAt = reply.savedAt;
    return { ok: true, kind: road.kind, error: '', action: '' };
  }
  const error = typeof reply.error === 'string' ? reply.error : '';
  return { ok: false, kind: road.kind, error, action: classifySaveError(error) };
}

export function classifySaveError(error) {
  if (error.includes(SAVE_BUSY) || error.includes(SAVE_DATABASE_CHANGED) || error.includes(SAVE_CHANGED_WHILE_OPENING)) return 'reload';
  if (error.includes(SAVE_TRAINING_IDENTITIES) || error.includes(SAVE_TRAINING_DATA)) return 'training';
  if (error.includes(SAVE_BLOCKED)) return 'blocked';
  return 'retry';
}
