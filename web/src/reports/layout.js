// Page geometry of the native renderer as far as the builders need it to decide how many rows a page can
// take: body top, table floors that keep room for the kind's summary cards, row heights of the table
// sizing modes, and the late-details panel. All values are PDF points, y upwards.
import { LIMITS, MATRIX_KIND } from './limits.js';
import { estimateLines } from './text.js';

export const PAGE_SIZE = {
  portrait: { width: 595.28, height: 841.89 },
  landscape: { width: 841.89, height: 595.28 },
};

const HEADER_ROW = 28;
const MIN_ROW = 12.4;
// The renderer spreads the room down to its table floor over the rows of the filling modes ("measured",
// "fill"), giving each row up to this much over its own height (19.2 − 12.4).
const GREATEST_FILL_GAIN = 6.8;
const SIGNATURE_FLOOR = 92;
// A default card row (10 above, 44 high, 9 below) must end at or above 85.
const DEFAULT_CARD_BLOCK = 63;
const DEFAULT_CARD_END = 139;
const LATE_PANEL_BASE = 75;
const LATE_ROW = 15.5;
// Line pitch of a wrapped body cell at 7.25 points (the larger of 1.38 × size and the ink height + 1),
// taken high so that the estimate stays on the safe side.
const CELL_LINE = 10.8;
export const BODY_SIZE = 7.25;

// How the renderer sizes the rows of a kind's own table.
export const ROW_MODE = {
  daily: 'measured', 'daily-summary': 'measured', monthly: 'fill', individual: 'fit', 'permission-monthly': 'fit',
};

export function rowMode(kind) {
  return ROW_MODE[kind] ?? 'base';
}

export function tableWidth(orientation) {
  return PAGE_SIZE[orientation].width - 40;
}

// The lowest y that the table may reach so that the kind's card rows still fit under it.
export function tableFloor(kind, cards) {
  const n = cards;
  if (kind === 'individual' && n >= 1) return n === 5 || n === 6 ? 223 : 159;
  if ((kind === 'daily' || kind === 'daily-summary') && n === 4) return 160;
  if ((kind === 'daily' || kind === 'daily-summary') && n >= 6) return 237;
  if (kind === 'permission-monthly' && n === 4) return 168;
  if (kind === 'monthly' && n === 4) return 162;
  if (kind === 'employee-events' && n >= 1) return 160;
  return n >= 1 ? DEFAULT_CARD_END : SIGNATURE_FLOOR;
}

export function latePanelHeight(entries) {
  return LATE_PANEL_BASE + Math.floor((entries + 1) / 2) * LATE_ROW;
}

function bodyTop(orientation, { identity = false, sectionTitle = false } = {}) {
  let y = PAGE_SIZE[orientation].height - 144;
  if (identity) y -= 55;
  if (sectionTitle) y -= 27;
  return y;
}

// Base row height of a table drawn without a sizing option.
function baseRowHeight(rows, width) {
  if (rows >= 25 && width < 580) return 12.4;
  return rows >= 18 ? 15 : 18;
}

// What one page of the kind can hold: `rows` at most, and for the measured, fill and fit modes `points`,
// the body height that the rows share (each row needs at least 12.4) and `gain`, what each row may grow by
// in the renderer beyond its own height within those points. Rows of the base height get `holds(count)`
// instead: the renderer gives fewer rows a taller base height, so a page that holds 18 rows of 15 points
// may not hold 16 or 17 of 18 points.
export function pageCapacity(kind, orientation, { identity = false, sectionTitle = false, cards = 0, lateEntries = 0 } = {}) {
  const top = bodyTop(orientation, { identity, sectionTitle });
  let end = tableFloor(kind, cards);
  let gain = 0;
  const mode = rowMode(kind);
  if (lateEntries > 0) {
    end = Math.max(end, SIGNATURE_FLOOR + latePanelHeight(lateEntries) + (cards > 0 ? DEFAULT_CARD_BLOCK : 0));
    // The renderer's table floor keeps room for the cards alone, not for the late panel under them: rows
    // that fill toward that floor are counted with the most they can grow, so that the panel still fits.
    if (mode === 'measured' || mode === 'fill') gain = GREATEST_FILL_GAIN;
  }
  const limit = kind === MATRIX_KIND ? LIMITS.matrixRows : LIMITS.rows;
  if (mode !== 'base') {
    const points = top - end - HEADER_ROW - 5;
    return { rows: Math.max(0, Math.min(limit, Math.floor(points / (MIN_ROW + gain)))), points, gain };
  }
  const space = top - end - HEADER_ROW;
  const width = tableWidth(orientation);
  const holds = (count) => count * baseRowHeight(count, width) <= space;
  let rows = 0;
  for (let k = 1; k <= limit; k += 1) if (holds(k)) rows = k;
  return { rows, points: Infinity, holds };
}

// Height that a measured row needs: its tallest cell, lines estimated from the column widths (points).
// `clockColumn` names the permission-time column, whose " ، "-joined times stand one under another.
export function measuredRowHeight(row, columnWidths, clockColumn = -1) {
  let height = MIN_ROW;
  row.forEach((cell, c) => {
    const text = String(cell);
    let lines;
    if (c === clockColumn && text.includes(' ، ')) {
      lines = text.split(' ، ').filter((p) => p.trim() !== '').length;
      height = Math.max(height, 1.2 + Math.max(lines, 1) * Math.max(10.5, CELL_LINE));
      return;
    }
    lines = estimateLines(text, BODY_SIZE, columnWidths[c] - 5);
    height = Math.max(height, 1.2 + lines * CELL_LINE);
  });
  return height;
}

// Splits rows into pages, in the order of the rows. `capacity` is the capacity of a page without the
// closing cards; `lastCapacity` that of the page that carries them (the last one), both as pageCapacity
// gives them. `cost(row)` is the row's height for the measured, fill and fit modes. `rowsPerPage` lowers
// the row count of every page (the page's "fewer rows" retry). `rowName(index)` names the row of
// rows[index] (its person and day) in the refusal of a row that no page holds even alone.
// Every page but the closing one takes the most rows it holds. When the closing page cannot take all the
// rows left for it (never more than one such page holds), they stay on a page of their own but for the
// fewest that the closing page needs to close the table above its cards: the last row, or none when the
// closing page does not hold even that beside its cards (the cards then stand alone).
export function paginate(rows, { capacity, lastCapacity = capacity, cost = () => MIN_ROW, rowsPerPage, rowName = () => '' }) {
  const cap = (c) => ({
    rows: Math.min(c.rows, rowsPerPage > 0 ? Math.floor(rowsPerPage) : Infinity),
    points: c.points,
    gain: c.gain ?? 0,
    holds: c.holds ?? (() => true),
  });
  const normal = cap(capacity);
  const last = cap(lastCapacity);
  if (normal.rows < 1 || last.rows < 1) throw new ReportError('layout', 'لا تتسع الصفحة لأي صف بهذا التخطيط.');
  const costs = rows.map((row) => cost(row));
  // before[i]: the cost of the rows before rows[i].
  const before = [0];
  for (const c of costs) before.push(before[before.length - 1] + c);
  // Whether one page of capacity c holds rows[from] up to rows[to] (not included).
  const fits = (from, to, c) => to - from <= c.rows && c.holds(to - from) &&
    before[to] - before[from] + (to - from) * c.gain <= c.points + 1e-6;
  for (const [index, c] of costs.entries()) {
    if (!Number.isFinite(c) || !fits(index, index + 1, normal)) {
      const name = rowName(index);
      throw new ReportError('layout', `صف ${name ? name + ' ' : ''}لا تتسع له صفحة التقرير حتى وحده؛ يُرجى تقصير نصوصه.`);
    }
  }
  // Where each page begins; the last of these begins the rows left for the closing page.
  const starts = [0];
  for (let start = 0; ;) {
    let count = Math.min(normal.rows, rows.length - start);
    while (count > 1 && !fits(start, start + count, normal)) count -= 1;
    if (start + count >= rows.length) break;
    start += count;
    starts.push(start);
  }
  const from = starts[starts.length - 1];
  if (!fits(from, rows.length, last)) {
    let split = rows.length - 1;
    while (split > from && !(fits(from, split, normal) && fits(split, rows.length, last))) split -= 1;
    starts.push(split > from ? split : rows.length);
  }
  return starts.map((start, p) => rows.slice(start, starts[p + 1] ?? rows.length));
}

export function chunk(list, size) {
  const out = [];
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
  return out;
}

// A report that cannot be built as asked; `code` is "layout" (does not fit) or "pages" (over 700 pages)
// or "input" (the choice does not name what the report needs). "layout" and "pages" refuse the PDF alone
// (assemble): the XLSX and CSV files have no pages.
export class ReportError extends Error {
  constructor(code, message) {
    super(message);
    this.name = 'ReportError';
    this.code = code;
  }
}
