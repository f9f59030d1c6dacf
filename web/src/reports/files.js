// A built report as a file that the page hands to the native side with "nativeExport": the bytes of the
// XLSX workbook or the CSV text, in base64, with a proposed file name made from the title, the person of a
// one-person report and the period.
import { csvTextOfTables } from './csv.js';
import { DATASET } from './report.js';
import { BIDI_CONTROLS, graphemes } from './text.js';
import { xlsxBytes } from './xlsx.js';

// Characters that a file name cannot hold here or on the systems that a copy may go to (a memory stick):
// each becomes "-", as "/" and ":" of the title do in the PDF's name.
const NOT_IN_NAMES = /[/\\:*?"<>|]/g;
// The longest file name of the common file systems, in bytes of UTF-8.
const NAME_BYTES = 255;
const CUT = '…';

const byteLength = (text) => new TextEncoder().encode(text).length;

// A text as a part of a file name: the characters above and the bidirectional format characters become "-",
// as the renderer's own name of the PDF has them; control characters and runs of white space one space, none
// at either end.
function namePart(text) {
  return String(text ?? '').replace(BIDI_CONTROLS, '-').replace(/\p{Cc}/gu, ' ').replace(NOT_IN_NAMES, '-')
    .replace(/\s+/g, ' ').trim();
}

// The person's part of a file name: the first of `texts` (the name, then the civil number) that still names
// someone once it is a part of a name, that is holds a letter or a digit; '' when none does.
function personPart(texts) {
  for (const text of [texts].flat()) {
    const part = namePart(text);
    if (/[\p{L}\p{N}]/u.test(part)) return part;
  }
  return '';
}

// The text within `room` bytes: whole, else its first whole characters and "…" ('' when not even that fits).
function within(text, room) {
  if (byteLength(text) <= room) return text;
  let kept = '';
  for (const g of graphemes(text)) {
    if (byteLength(kept + g + CUT) > room) break;
    kept += g;
  }
  kept = kept.trimEnd();
  return kept ? kept + CUT : '';
}

// The report's title, the person (a one-person report's name, so that two people's files are not offered
// one name; `person` is a text or the texts that may name the person, first to last: personPart) and the
// period as a file name; a period of one day is named by that day once. Only the person gives way to keep the
// name within NAME_BYTES.
export function exportName(request, extension, person = '') {
  const title = namePart(request.title) || 'تقرير';
  const { periodStart: start, periodEnd: end } = request;
  const period = start && end ? (start === end ? `_${start}` : `_${start}_${end}`) : '';
  const tail = `${period}.${extension}`;
  const who = within(personPart(person), NAME_BYTES - byteLength(`${title}_${tail}`));
  return `${title}${who ? `_${who}` : ''}${tail}`;
}

export function toBase64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

// format: "xlsx" or "csv". Gives { name, bytes }.
export function reportFile(report, format) {
  if (format === 'xlsx') return { name: exportName(report.request, 'xlsx', report.person), bytes: xlsxBytes(report.tables) };
  if (format === 'csv') {
    const bytes = new TextEncoder().encode(csvTextOfTables(report.tables));
    return { name: exportName(report.request, 'csv', report.person), bytes };
  }
  throw new RangeError(`unknown export format: ${format}`);
}

// The body of the "nativeExport" message for the report in the format.
export function nativeExportBody(report, format) {
  const { name, bytes } = reportFile(report, format);
  return { dataset: DATASET, name, base64: toBase64(bytes) };
}
