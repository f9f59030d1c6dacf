// CSV of one report table: UTF-8 with a byte-order mark (so that spreadsheet programs take it as UTF-8),
// CRLF line ends, fields quoted when they hold a comma, a quote or a line break.
//
// The layout, for whoever reads a file back: a table with an identity band (a report of one person) opens
// with one line per cell of the band, its label and its value ("الاسم,…", "السجل المدني,…",
// "المسمى الوظيفي,…"), and an empty line; then the column row and the rows. A text of several tables puts
// each one's name on a line of its own above its column row and an empty line between the tables.

import { plainText } from './text.js';

const BOM = '\uFEFF';

// A text that a spreadsheet program would run as a formula is written with a leading apostrophe: one
// that begins with "=", "+", "-", "@", a tab or a carriage return (the characters that the common guidance
// on CSV injection names), also behind leading white space, which some programs trim on import. Real
// numbers are JavaScript numbers and stay numeric, negative ones included; only texts are guarded.
const FORMULA_START = /^\s*[=+\-@\t\r]/u;

export function neutralised(text) {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

// A text is written without its bidirectional format characters (plainText), and guarded once they are gone.
function field(value) {
  const text = typeof value === 'number' ? String(value) : neutralised(plainText(value ?? ''));
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// Rows as CSV lines, each ended by CRLF, without the byte-order mark.
export function csvLines(rows) {
  return rows.map((row) => `${row.map(field).join(',')}\r\n`).join('');
}

// A table's lines: its identity band and an empty line where it has one, its name where `named`, the column
// row and the rows.
function tableLines(table, named) {
  const band = table.identity?.length ? `${csvLines(table.identity.map((c) => [c.title, c.value]))}\r\n` : '';
  return band + csvLines([...(named ? [[table.name]] : []), table.headers, ...table.rows]);
}

export function csvText(table) {
  return BOM + tableLines(table, false);
}

// Several tables in one CSV text: each under a line with its name, separated by an empty line.
export function csvTextOfTables(tables) {
  if (tables.length === 1) return csvText(tables[0]);
  return BOM + tables.map((t) => tableLines(t, true)).join('\r\n');
}

export function csvBytes(table) {
  return new TextEncoder().encode(csvText(table));
}
