// What the native report model admits, checked on the page before a request is posted, so that a request
// that would be refused is caught here with a reason instead of a bare data notice.
import { graphemeLength } from './text.js';

export const LIMITS = Object.freeze({
  pages: 700,
  rows: 32,
  headers: 12,
  matrixRows: 21,
  matrixHeaders: 35,
  sections: 3,
  sectionRows: 24,
  sectionHeaders: 7,
  analyticsBars: 12,
  lateEntries: 24,
  groups: 4,
  barsPerGroup: 8,
  badges: 8,
  titleChars: 199,
  subtitleChars: 249,
});

export const MATRIX_KIND = 'absence-matrix';

function isStringList(value) {
  return Array.isArray(value) && value.every((v) => typeof v === 'string');
}

function isRowList(value) {
  return Array.isArray(value) && value.every(isStringList);
}

function objectList(value) {
  return Array.isArray(value) && value.every((v) => v !== null && typeof v === 'object' && !Array.isArray(v))
    ? value : [];
}

// The page as the model reads it: lists of the wrong shape are empty.
function readPage(page) {
  const headers = isStringList(page.headers) ? page.headers : [];
  const rows = isRowList(page.rows) ? page.rows : [];
  const sections = objectList(page.sections).map((s) => ({
    headers: isStringList(s.headers) ? s.headers : [],
    rows: isRowList(s.rows) ? s.rows : [],
  }));
  return {
    headers, rows, sections,
    badges: objectList(page.badges),
    groups: objectList(page.groups),
    graphs: objectList(page.graphs),
    lateEntries: objectList(page.lateEntries),
    analyticsBars: objectList(page.analyticsBars),
  };
}

// Why one page is refused for the kind, or '' when it is admitted.
export function pageProblem(rawPage, kind) {
  const page = readPage(rawPage);
  const matrix = kind === MATRIX_KIND;
  const maxRows = matrix ? LIMITS.matrixRows : LIMITS.rows;
  const maxHeaders = matrix ? LIMITS.matrixHeaders : LIMITS.headers;
  if (page.rows.length > maxRows) return `rows ${page.rows.length} > ${maxRows}`;
  if (page.headers.length > maxHeaders) return `headers ${page.headers.length} > ${maxHeaders}`;
  if (page.rows.some((r) => r.length !== page.headers.length)) return 'row cells differ from headers';
  if (page.sections.length > LIMITS.sections) return 'too many sections';
  const sectionRows = page.sections.reduce((n, s) => n + s.rows.length, 0);
  if (sectionRows > LIMITS.sectionRows) return 'too many section rows';
  for (const s of page.sections) {
    if (s.headers.length < 1 || s.headers.length > LIMITS.sectionHeaders) return 'section headers out of range';
    if (s.rows.some((r) => r.length !== s.headers.length)) return 'section row cells differ from headers';
  }
  const content = page.headers.length + page.sections.length + page.badges.length + page.groups.length +
    page.graphs.length + page.lateEntries.length + page.analyticsBars.length;
  if (content === 0) return 'page without content';
  if (page.analyticsBars.length > LIMITS.analyticsBars) return 'too many analytics bars';
  if (page.lateEntries.length > LIMITS.lateEntries) return 'too many late entries';
  if (page.groups.length > LIMITS.groups) return 'too many groups';
  if (page.badges.length > LIMITS.badges) return 'too many badges';
  return '';
}

// Why the model would refuse the whole request, or '' when it admits it.
export function requestProblem(request) {
  if (request === null || typeof request !== 'object') return 'not an object';
  if (typeof request.title !== 'string' || graphemeLength(request.title) > LIMITS.titleChars) return 'title';
  if (typeof request.subtitle !== 'string' || graphemeLength(request.subtitle) > LIMITS.subtitleChars) return 'subtitle';
  if (typeof request.kind !== 'string') return 'kind';
  if (request.orientation !== 'portrait' && request.orientation !== 'landscape') return 'orientation';
  const pages = request.pages;
  if (!Array.isArray(pages) || pages.length < 1 || pages.length > LIMITS.pages) return 'page count';
  if (objectList(pages).length !== pages.length) return 'page that is not an object';
  for (let i = 0; i < pages.length; i += 1) {
    const problem = pageProblem(pages[i], request.kind);
    if (problem) return `page ${i + 1}: ${problem}`;
  }
  return '';
}
