// The PDF export as the page follows it: a readiness check before the first export after the application
// started (or when the person forces one), then one "nativeDocument" at a time, followed through its export
// notices to saved, discarded or failed. Pure: each step gives the message to post ({name, body}) or null,
// and the screens read the flow's fields. The file exports (XLSX, CSV) end in plain page notices, read by
// fileNoticeKind.
import { DATASET, fewerRowsPerPage, nativeDocumentBody } from './report.js';
import {
  FILE_SAVED_ELSEWHERE, FILE_SAVED_MANAGED, FILE_SAVE_FAILED_LEAD, FILE_TOO_LARGE, LAYOUT_COLUMN, LAYOUT_PAGE, LAYOUT_ROW,
  PDF_START_LEAD, PDF_START_TAIL,
} from '../nativeTexts.js';

// phase: idle | readiness | exporting | preview | saved | discarded | failed
export function createPdfFlow(prefix = Date.now().toString(36)) {
  return {
    phase: 'idle',
    ready: false, // a readiness check succeeded since the page started
    prefix,
    seq: 0,
    readinessId: '',
    requestId: '',
    answered: false, // a notice of the running document arrived
    pending: null, // { request, origin } that waits for the readiness answer
    request: null, // the request of the running or last export
    origin: null, // what the person asked for with that request ({ kind, choice }), so that a retry builds it again
    pages: 0,
    message: '',
    level: '',
    filename: '',
    failureKind: '',
    location: null, // { page, row, column } of a layout failure (each a number or 0)
    retryRows: 0, // the rows-per-page option to offer after a layout failure (0: none helps)
  };
}

// Failure kinds that say nothing against the PDF engine (and a refusal without a kind: busy).
const ENGINE_SOUND = new Set(['', 'layout', 'disk', 'permission', 'data', 'preview']); // not SILENT

const BUSY_PHASES = new Set(['readiness', 'exporting', 'preview']);

export function isBusy(flow) {
  return BUSY_PHASES.has(flow.phase);
}

function nextId(flow, kind) {
  flow.seq += 1;
  return `${kind}-${flow.prefix}-${flow.seq}`;
}

function outcome(flow, phase, message, level) {
  Object.assign(flow, { phase, message, level, filename: '', failureKind: '', location: null, retryRows: 0 });
}

function readinessMessage(flow, force) {
  flow.readinessId = nextId(flow, 'ready');
  const body = { requestId: flow.readinessId, dataset: DATASET };
  if (force) body.force = true;
  outcome(flow, 'readiness', 'جارٍ فحص محرك PDF…', 'info');
  return { name: 'pdfReadiness', body };
}

function documentMessage(flow, { request, origin }) {
  flow.requestId = nextId(flow, 'pdf');
  flow.answered = false;
  flow.request = request;
  flow.origin = origin;
  flow.pages = Array.isArray(request.pages) ? request.pages.length : 0;
  outcome(flow, 'exporting', 'أُرسل التقرير إلى محرك PDF…', 'info');
  return { name: 'nativeDocument', body: nativeDocumentBody(request, flow.requestId) };
}

// Asks for `request` as a PDF: the readiness check first when none succeeded yet (or when forced), else the
// document itself. `origin` ({ kind, choice }) is what the person asked for, kept with the export for its
// retry. Null while another export or check runs: one at a time.
export function requestPdf(flow, request, { force = false, origin = null } = {}) {
  if (isBusy(flow)) return null;
  if (!flow.ready || force) {
    flow.pending = { request, origin };
    return readinessMessage(flow, force);
  }
  flow.pending = null;
  return documentMessage(flow, { request, origin });
}

// A readiness check on its own (the person's button): always forced.
export function checkReadiness(flow) {
  if (isBusy(flow)) return null;
  flow.pending = null;
  return readinessMessage(flow, true);
}

// How long the page waits for the first answer to a readiness check or a document (the engine probe has
// 16 seconds; a document's start notice comes at once) before it lets the person try again.
export const ANSWER_WAIT_MS = 30000;
const SILENT = 'silent';
const silenced = (flow) => flow.phase === 'failed' && flow.failureKind === SILENT;

// No answer came for the check or document `id` within ANSWER_WAIT_MS: the export ends as failed so that the
// person can try again, and the next export checks readiness first. A late answer is still followed. Gives
// whether anything changed.
export function onSilence(flow, id) {
  const waiting = (flow.phase === 'readiness' && id === flow.readinessId) ||
    (flow.phase === 'exporting' && id === flow.requestId && !flow.answered);
  if (!waiting) return false;
  outcome(flow, 'failed', 'لم يصل رد من محرك PDF. أعد المحاولة، وإن تكرر ذلك فأغلق التطبيق وافتحه مجددًا.', 'error');
  flow.failureKind = SILENT;
  flow.pending = null;
  flow.ready = false;
  return true;
}

// "receivePDFReadiness": gives the document message when a request waited for a successful check.
export function onReadiness(flow, payload) {
  if (!payload || payload.requestId !== flow.readinessId) return null;
  if (flow.phase !== 'readiness' && !silenced(flow)) return null;
  const pending = flow.pending;
  flow.pending = null;
  if (payload.ok === true) {
    flow.ready = true;
    if (pending) return documentMessage(flow, pending);
    outcome(flow, 'idle', typeof payload.message === 'string' && payload.message ? payload.message : 'محرك PDF جاهز', 'success');
    return null;
  }
  flow.ready = false;
  outcome(flow, 'failed', typeof payload.message === 'string' && payload.message ? payload.message
    : 'محرك PDF غير جاهز. يُرجى إعادة الفحص، أو إغلاق التطبيق وفتح النسخة المثبتة مجددًا.', 'error');
  flow.failureKind = 'readiness';
  return null;
}

// Export notices carry the request id and whether they end the export; plain page notices do not.
export function isExportNotice(payload) {
  return Boolean(payload) && typeof payload.requestId === 'string' && typeof payload.done === 'boolean';
}

function number(pattern, text) {
  const m = pattern.exec(text);
  const n = m ? Number(m[1]) : 0;
  return Number.isInteger(n) && n > 0 ? n : 0;
}

const literal = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// A word of the native side's text followed by a number, the word standing alone.
const numbered = (word) => new RegExp('(?:^|[\\s(،])' + literal(word) + '(\\d+)', 'u');
const LOCATION = { page: numbered(LAYOUT_PAGE), row: numbered(LAYOUT_ROW), column: numbered(LAYOUT_COLUMN) };
const PAGE_COUNT = new RegExp(literal(PDF_START_LEAD) + '(\\d+)' + literal(PDF_START_TAIL), 'u');

// The page, row and column that a layout failure names in its message ("(صفحة 2، صف 4، خانة 7)").
export function layoutLocation(message) {
  const text = String(message ?? '');
  return { page: number(LOCATION.page, text), row: number(LOCATION.row, text), column: number(LOCATION.column, text) };
}

// "receiveNativePDFStatus" with an export notice. Gives what changed: { ended, saved } or null when the
// notice belongs to another request (a refusal of someone else's request, a late notice of an earlier
// export) or the export already ended.
export function onExportNotice(flow, payload) {
  if (!isExportNotice(payload) || !flow.requestId || payload.requestId !== flow.requestId) return null;
  if (flow.phase !== 'exporting' && flow.phase !== 'preview' && !silenced(flow)) return null;
  flow.answered = true;
  const message = typeof payload.message === 'string' ? payload.message : '';
  const level = typeof payload.level === 'string' ? payload.level : 'info';
  if (!payload.done) {
    const pages = number(PAGE_COUNT, message);
    if (pages) flow.pages = pages;
    outcome(flow, payload.phase === 'preview' ? 'preview' : 'exporting', message, level);
    return { ended: false, saved: false };
  }
  const kind = typeof payload.failureKind === 'string' ? payload.failureKind : '';
  if (level === 'success') {
    outcome(flow, 'saved', message, level);
    flow.filename = typeof payload.filename === 'string' ? payload.filename : '';
    return { ended: true, saved: true };
  }
  if (level === 'info' && !kind) {
    outcome(flow, 'discarded', message, level);
    return { ended: true, saved: false };
  }
  outcome(flow, 'failed', message || 'تعذر إكمال التصدير.', level === 'warn' ? 'warn' : 'error');
  flow.failureKind = kind;
  // After a failure that may come from the engine itself, the next export checks readiness again.
  if (!ENGINE_SOUND.has(kind)) flow.ready = false;
  if (kind === 'layout') {
    flow.location = layoutLocation(message);
    flow.retryRows = flow.location.page ? fewerRowsPerPage(flow.request, flow.location.page) : 0;
  }
  return { ended: true, saved: false };
}

// The retry after a layout failure: the report whose PDF failed, built again with fewer rows a page. Offered
// only while the screen shows that report (`shown`: the { kind, choice } the screen would build now), as the
// failure keeps the choice of its own request: whatever was built since (a file of another month) is not
// what failed. Gives { kind, choice, rowsPerPage } or null.
export function retryOffer(flow, shown) {
  const origin = flow.origin;
  if (flow.phase !== 'failed' || flow.failureKind !== 'layout' || !flow.retryRows || !origin || !shown) return null;
  if (shown.kind !== origin.kind || JSON.stringify(shown.choice) !== JSON.stringify(origin.choice)) return null;
  return { kind: origin.kind, choice: origin.choice, rowsPerPage: flow.retryRows };
}

const FILE_NOTICES = [
  ['managed', (m) => m === FILE_SAVED_MANAGED],
  ['saved', (m) => m === FILE_SAVED_ELSEWHERE],
  ['too-large', (m) => m === FILE_TOO_LARGE],
  ['failed', (m) => m.startsWith(FILE_SAVE_FAILED_LEAD)],
];

// What a plain page notice says about a file handed over with "nativeExport": "managed" (saved and copied
// among the exported files), "saved" (saved elsewhere only), "too-large", "failed", or '' for any other notice.
export function fileNoticeKind(payload) {
  if (!payload || isExportNotice(payload) || typeof payload.message !== 'string') return '';
  const found = FILE_NOTICES.find(([, test]) => test(payload.message));
  return found ? found[0] : '';
}

// The exported files as the list shows them: entries with a name, newest first.
export function newestFirst(files) {
  if (!Array.isArray(files)) return [];
  return files
    .filter((f) => f && typeof f === 'object' && typeof f.name === 'string' && f.name)
    .map((f) => ({
      name: f.name,
      ext: typeof f.ext === 'string' ? f.ext.toLowerCase() : (f.name.split('.').pop() || '').toLowerCase(),
      savedAt: typeof f.savedAt === 'string' ? f.savedAt : '',
      bytes: Number.isFinite(f.bytes) ? f.bytes : 0,
    }))
    .sort((a, b) => (a.savedAt < b.savedAt ? 1 : a.savedAt > b.savedAt ? -1 : 0));
}

// The managed report that a file export just wrote, found by comparing the exported files before the save
// panel opened with a list sent after it: the one entry that is new or saved again ('' when none or several
// are). Its name is the one the person typed, or that name with the counter the reports folder added.
export function newlySaved(before, after) {
  const earlier = new Map(before.map((f) => [f.name, f.savedAt]));
  const changed = after.filter((f) => !earlier.has(f.name) || earlier.get(f.name) !== f.savedAt);
  return changed.length === 1 ? changed[0].name : '';
}
