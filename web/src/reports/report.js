// Pieces shared by every report builder: the request's head, table pages, cards and the typed tables that
// the XLSX and CSV writers take. A built report is { request, tables }: the request for the PDF worker and
// the same figures as tables (cells are numbers where they count something, text everywhere else).
import { LIMITS, requestProblem } from './limits.js';
import { cutGraphemes, estimateWidth, fitWords } from './text.js';
import { BODY_SIZE, ReportError, chunk, pageCapacity, paginate } from './layout.js';
import { counted } from '../state/counts.js';

export const DATASET = 'school';

// A summary card. Card texts stand on one line at 8 points and a note must stay on one line in the
// narrowest card that a builder makes, so notes are kept short by the builders.
export function card(title, value, note, tone) {
  return { title, value: String(value), note: note ?? '', tone };
}

export function cellText(value) {
  return typeof value === 'number' ? String(value) : String(value ?? '');
}

export function tablePage(headerSet, rows, extra = {}) {
  return { headers: [...headerSet.headers], rows: rows.map((r) => r.map(cellText)), ...extra };
}

// The line that a table without a row in the period prints above its headers.
export const NO_RECORDS = 'لا توجد حالات مسجلة خلال الفترة';

// The page keys that head every table page: the identity band and the caption line, where given; a table
// without rows gets the no-records line as its caption.
function pageHead(rows, identity, caption) {
  const head = identity ? { identity } : {};
  const line = rows.length === 0 ? NO_RECORDS : caption;
  if (line) head.sectionTitle = line;
  return head;
}

// Table pages, `capacity` rows at most each, under the page head of pageHead.
export function plainTablePages(kind, orientation, headerSet, rows, { rowsPerPage, identity, caption, extra = {}, rowName } = {}) {
  const band = pageHead(rows, identity, caption);
  const room = { identity: Boolean(identity), sectionTitle: Boolean(band.sectionTitle) };
  return paginate(rows, { capacity: pageCapacity(kind, orientation, room), rowsPerPage, rowName })
    .map((pageRows) => tablePage(headerSet, pageRows, { ...band, ...extra }));
}

// Table pages of a kind whose summary cards close its last page; the identity band and the caption line,
// when given, head every page. When the last rows leave no room for the cards, the cards stand on a page of
// their own, which prints no table header over no rows.
// The late list (`lateEntries`, the day's late people) joins the cards on the last page when that page
// still holds a row with the whole list under it. Rows that do not fit beside the cards and the list stay
// on the page before, which is filled before the closing page takes a row (paginate).
// Otherwise the list follows on pages of its own, at most LIMITS.lateEntries a page.
// `rowName(index)` names a row that no page holds (paginate).
export function closingCardPages(kind, orientation, headerSet, rows, cards,
  { cost, rowsPerPage, identity, caption, lateEntries = [], rowName } = {}) {
  const band = pageHead(rows, identity, caption);
  const room = { identity: Boolean(identity), sectionTitle: Boolean(band.sectionTitle) };
  const closingRoom = (late) => pageCapacity(kind, orientation, { ...room, cards: cards.length, lateEntries: late });
  const together = lateEntries.length <= LIMITS.lateEntries && closingRoom(lateEntries.length).rows >= 1;
  const closing = { ...band };
  if (cards.length) closing.badges = cards;
  if (together && lateEntries.length) closing.lateEntries = lateEntries;
  const pages = paginate(rows, {
    capacity: pageCapacity(kind, orientation, room),
    lastCapacity: closingRoom(together ? lateEntries.length : 0),
    cost,
    rowsPerPage,
    rowName,
  }).map((pageRows, i, all) => {
    if (i < all.length - 1) return tablePage(headerSet, pageRows, band);
    return pageRows.length === 0 && rows.length > 0 ? { headers: [], rows: [], ...closing } : tablePage(headerSet, pageRows, closing);
  });
  if (!together) for (const entries of chunk(lateEntries, LIMITS.lateEntries)) pages.push({ lateEntries: entries });
  return pages;
}

// A table of the XLSX and CSV files. `identity`, where given, is the identity band that heads the PDF's
// pages ([{ title, value }]); the files print it above the table, cell for cell.
export function table(name, headerSet, rows, identity) {
  const t = { name, headers: [...(headerSet.headers ?? headerSet)], rows };
  if (identity?.length) t.identity = identity.map(({ title, value }) => ({ title, value }));
  return t;
}

// Shortens a text to what one line of `width` points holds at `size` (whole words, then "…").
export function oneLine(text, size, width) {
  const value = String(text ?? '');
  return estimateWidth(value, size) <= width ? value : fitWords(value, size, width);
}

// The cell of a table column `width` points wide as the PDF prints it on one line at `size` (oneLine within
// the cell's 5 points of padding).
export function lineOf(width, size = BODY_SIZE) {
  return (text) => oneLine(text, size, width - 5);
}

// The rows as the PDF prints them: the cells of each column that `printers` names ({ column: cell => text })
// as its function prints them, the others as they are. The rows themselves, the tables and so the XLSX and
// CSV files, keep every text whole.
export function printedRows(rows, printers) {
  return rows.map((row) => printedRow(row, printers));
}

// One row as printedRows prints it.
export function printedRow(row, printers) {
  return row.map((cell, c) => (printers[c] ? printers[c](cell) : cell));
}

// The built report: { request, tables }. `pages` is the request's pages or a function that lays them out.
// A report whose PDF cannot be laid out (a row that no page holds, more than 700 pages) still has its
// tables, for the XLSX and CSV files, which have no pages: it comes as { request, tables, pdfRefusal }, the
// request without pages (its title and period name the files) and the ReportError that refuses the PDF.
// A report of one person comes with `person`, the texts that may name that person in the files' names, first
// to last (exportName).
export function assemble({ kind, title, subtitle, orientation, from = '', to = '', data, pages, tables, person }) {
  const head = {
    title: cutGraphemes(title, LIMITS.titleChars),
    subtitle: cutGraphemes(subtitle, LIMITS.subtitleChars),
    orientation,
    kind,
    periodStart: from,
    periodEnd: to,
    ...data.names(),
  };
  const named = person === undefined ? {} : { person };
  let laid;
  try {
    laid = typeof pages === 'function' ? pages() : pages;
    if (laid.length > LIMITS.pages) {
      throw new ReportError('pages', `يتجاوز التقرير ${counted(LIMITS.pages, 'page')} (${laid.length})؛ يُرجى اختيار فترة أقصر.`);
    }
  } catch (error) {
    if (error instanceof ReportError && (error.code === 'layout' || error.code === 'pages')) {
      return { request: { ...head, pages: [] }, tables, ...named, pdfRefusal: error };
    }
    throw error;
  }
  const request = { ...head, pages: laid };
  const problem = requestProblem(request);
  if (problem) throw new Error(`report builder made a request the model refuses: ${problem}`);
  return { request, tables, ...named };
}

// The request for the PDF of a built report; throws the ReportError that refuses its PDF, if any.
export function pdfRequest(report) {
  if (report.pdfRefusal) throw report.pdfRefusal;
  return report.request;
}

// The body of the "nativeDocument" message: the request plus the keys that route the export.
export function nativeDocumentBody(request, exportRequestId) {
  return { ...request, exportRequestId: String(exportRequestId), dataset: DATASET };
}

// The rows-per-page option to offer after the worker refused page `pageNumber` (counted from 1) of
// `request` for its layout: a quarter fewer rows than that page held, or 0 when the page holds no table
// rows, so that fewer rows cannot help.
export function fewerRowsPerPage(request, pageNumber) {
  const page = request?.pages?.[Number(pageNumber) - 1];
  const rows = Array.isArray(page?.rows) ? page.rows.length : 0;
  return rows > 1 ? Math.max(1, Math.floor(rows * 0.75)) : 0;
}

export function requirePeriod(choice) {
  const { from, to } = choice ?? {};
  if (typeof from !== 'string' || typeof to !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(from) ||
      !/^\d{4}-\d{2}-\d{2}$/.test(to) || from > to) {
    throw new ReportError('input', 'يُرجى اختيار فترة صحيحة (من تاريخ إلى تاريخ).');
  }
  return { from, to };
}

export function percent(part, whole) {
  if (!(whole > 0)) return '0%';
  const v = Math.round((1000 * part) / whole) / 10;
  return `${v}%`;
}
