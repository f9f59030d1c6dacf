// An XLSX workbook (SpreadsheetML in a ZIP package) of report tables, one right-to-left sheet per table:
// a person's identity band above the table where it has one, a bold header row that stays in view, numbers
// as numeric cells, every other value (times, dates, identity numbers with their leading zeros) as text.
import { zipSync, strToU8 } from 'fflate';
import { plainText } from './text.js';

const MAIN_NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PKG_REL_NS = 'http://schemas.openxmlformats.org/package/2006/relationships';
const XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

// Characters that XML 1.0 does not allow are dropped; the five special ones are escaped.
function xmlText(value) {
  return String(value)
    .replace(/[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu, '')
    .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

export function columnName(index) {
  let n = index + 1;
  let name = '';
  while (n > 0) {
    const r = (n - 1) % 26;
    name = String.fromCharCode(65 + r) + name;
    n = Math.floor((n - 1) / 26);
  }
  return name;
}

// Sheet names: at most 31 characters, none of : \ / ? * [ ] nor a bidirectional format character, unique
// within the workbook.
export function sheetNames(names) {
  const used = new Set();
  return names.map((raw, i) => {
    const base = Array.from(plainText(raw ?? '').replace(/[:\\/?*[\]]/g, '-').trim() || `ورقة ${i + 1}`).slice(0, 31).join('');
    let name = base;
    for (let k = 2; used.has(name.toLowerCase()); k += 1) {
      const suffix = ` (${k})`;
      name = Array.from(base).slice(0, 31 - suffix.length).join('') + suffix;
    }
    used.add(name.toLowerCase());
    return name;
  });
}

class SharedStrings {
  constructor() {
    this.index = new Map();
    this.list = [];
    this.count = 0;
  }

  add(text) {
    this.count += 1;
    let i = this.index.get(text);
    if (i === undefined) {
      i = this.list.length;
      this.index.set(text, i);
      this.list.push(text);
    }
    return i;
  }

  xml() {
    const items = this.list.map((t) => {
      const space = /^\s|\s$/.test(t) ? ' xml:space="preserve"' : '';
      return `<si><t${space}>${xmlText(t)}</t></si>`;
    });
    return `${XML_HEAD}<sst xmlns="${MAIN_NS}" count="${this.count}" uniqueCount="${this.list.length}">${items.join('')}</sst>`;
  }
}

// A text cell holds the text without its bidirectional format characters (plainText); one left empty by them
// is no cell.
function cellXml(ref, value, strings, style) {
  const s = style ? ` s="${style}"` : '';
  if (typeof value === 'number' && Number.isFinite(value)) return `<c r="${ref}"${s}><v>${value}</v></c>`;
  const text = value === null || value === undefined ? '' : plainText(value);
  if (text === '') return '';
  return `<c r="${ref}"${s} t="s"><v>${strings.add(text)}</v></c>`;
}

function columnWidth(values) {
  const longest = values.reduce((m, v) => Math.max(m, Array.from(String(v ?? '')).length), 0);
  return Math.min(60, Math.max(6, longest + 2));
}

// A sheet: the identity band where the table has one (a bold label in the first column, its value in the
// second; an empty row under them), then the bold column row, kept in view under the band, and the rows.
// Column widths follow the table and the band's labels; a value of the band (a long name) runs on over the
// empty cells beside it rather than widening the table's column.
function sheetXml(table, strings) {
  const band = (table.identity ?? []).map((c) => [c.title, c.value]);
  const top = band.length ? band.length + 1 : 0; // the rows above the column row
  const rows = [table.headers, ...table.rows];
  const cols = table.headers.map((_, c) => {
    const width = columnWidth([...rows.map((r) => r[c]), ...(c === 0 ? band.map(([title]) => title) : [])]);
    return `<col min="${c + 1}" max="${c + 1}" width="${width}" customWidth="1"/>`;
  });
  const rowXml = (row, r, style) => {
    const cells = row.map((v, c) => cellXml(`${columnName(c)}${r}`, v, strings, style(c)));
    return `<row r="${r}">${cells.join('')}</row>`;
  };
  const body = [
    ...band.map((row, i) => rowXml(row, i + 1, (c) => (c === 0 ? 1 : 0))),
    ...rows.map((row, i) => rowXml(row, top + i + 1, () => (i === 0 ? 1 : 0))),
  ];
  const header = top + 1;
  const last = `${columnName(Math.max(band.length ? 1 : 0, table.headers.length - 1))}${top + rows.length}`;
  return `${XML_HEAD}<worksheet xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">` +
    `<dimension ref="A1:${last}"/>` +
    '<sheetViews><sheetView rightToLeft="1" workbookViewId="0">' +
    `<pane ySplit="${header}" topLeftCell="A${header + 1}" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>` +
    `<sheetFormatPr defaultRowHeight="15"/><cols>${cols.join('')}</cols>` +
    `<sheetData>${body.join('')}</sheetData></worksheet>`;
}

const STYLES = `${XML_HEAD}<styleSheet xmlns="${MAIN_NS}">` +
  '<fonts count="2"><font><sz val="11"/><name val="Arial"/></font><font><b/><sz val="11"/><name val="Arial"/></font></fonts>' +
  '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>' +
  '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>' +
  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
  '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>' +
  '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>' +
  '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>';

// tables: [{ name, headers, rows, identity? }] with cells as numbers or texts. Returns the workbook's bytes.
export function xlsxBytes(tables) {
  if (!Array.isArray(tables) || tables.length === 0) throw new Error('a workbook needs at least one table');
  const strings = new SharedStrings();
  const names = sheetNames(tables.map((t) => t.name));
  const files = {};
  tables.forEach((t, i) => {
    files[`xl/worksheets/sheet${i + 1}.xml`] = strToU8(sheetXml(t, strings));
  });
  const n = tables.length;
  const sheetTypes = tables.map((_, i) => `<Override PartName="/xl/worksheets/sheet${i + 1}.xml" ` +
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>').join('');
  files['[Content_Types].xml'] = strToU8(`${XML_HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
    '<Default Extension="xml" ContentType="application/xml"/>' +
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
    sheetTypes +
    '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' +
    '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>' +
    '</Types>');
  files['_rels/.rels'] = strToU8(`${XML_HEAD}<Relationships xmlns="${PKG_REL_NS}">` +
    `<Relationship Id="rId1" Type="${REL_NS}/officeDocument" Target="xl/workbook.xml"/></Relationships>`);
  const sheets = names.map((name, i) => `<sheet name="${xmlText(name)}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join('');
  files['xl/workbook.xml'] = strToU8(`${XML_HEAD}<workbook xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">` +
    `<bookViews><workbookView/></bookViews><sheets>${sheets}</sheets></workbook>`);
  const sheetRels = tables.map((_, i) => `<Relationship Id="rId${i + 1}" Type="${REL_NS}/worksheet" ` +
    `Target="worksheets/sheet${i + 1}.xml"/>`).join('');
  files['xl/_rels/workbook.xml.rels'] = strToU8(`${XML_HEAD}<Relationships xmlns="${PKG_REL_NS}">${sheetRels}` +
    `<Relationship Id="rId${n + 1}" Type="${REL_NS}/styles" Target="styles.xml"/>` +
    `<Relationship Id="rId${n + 2}" Type="${REL_NS}/sharedStrings" Target="sharedStrings.xml"/></Relationships>`);
  files['xl/styles.xml'] = strToU8(STYLES);
  files['xl/sharedStrings.xml'] = strToU8(strings.xml());
  return zipSync(files, { level: 6 });
}
