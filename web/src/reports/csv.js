// CSV of one report table: UTF-8 with a byte-order mark (so that spreadsheet programs take it as UTF-8),
// CRLF line ends, fields quoted when they hold a comma, a quote or a line break.

const BOM = '\uFEFF';

// A text that a spreadsheet program would run as a formula is written with a leading apostrophe: one
// that begins with "=", "+", "-", "@", a tab or a carriage return (the characters that the common guidance
// on CSV injection names), also behind leading white space, which some programs trim on import. Real
// numbers are JavaScript numbers and stay numeric, negative ones included; only texts are guarded.
const FORMULA_START = /^\s*[=+\-@\t\r]/u;

export function neutralised(text) {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

function field(value) {
  const text = typeof value === 'number' ? String(value) : neutralised(String(value ?? ''));
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// Rows as CSV lines, each ended by CRLF, without the byte-order mark.
export function csvLines(rows) {
  return rows.map((row) => `${row.map(field).join(',')}\r\n`).join('');
}

export function csvText(table) {
  return BOM + csvLines([table.headers, ...table.rows]);
}

// Several tables in one CSV text: each under a line with its name, separated by an empty line.
export function csvTextOfTables(tables) {
  if (tables.length === 1) return csvText(tables[0]);
  return BOM + tables.map((t) => csvLines([[t.name], t.headers, ...t.rows])).join('\r\n');
}

export function csvBytes(table) {
  return new TextEncoder().encode(csvText(table));
}
