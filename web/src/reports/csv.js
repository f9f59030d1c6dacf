// CSV of one report table: UTF-8 with a byte-order mark (so that spreadsheet programs take it as UTF-8),
// CRLF line ends, fields quoted when they hold a comma, a quote or a line break.

const BOM = '\uFEFF';

// A text that a spreadsheet program would run as a formula is written with a leading apostrophe.
function neutralised(text) {
  return /^[=+@\t\r]/.test(text) ? `'${text}` : text;
}

function field(value) {
  const text = typeof value === 'number' ? String(value) : neutralised(String(value ?? ''));
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function csvText(table) {
  const lines = [table.headers, ...table.rows].map((row) => row.map(field).join(','));
  return BOM + lines.join('\r\n') + '\r\n';
}

export function csvBytes(table) {
  return new TextEncoder().encode(csvText(table));
}
