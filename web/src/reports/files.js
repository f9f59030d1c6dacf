// A built report as a file that the page hands to the native side with "nativeExport": the bytes of the
// XLSX workbook or the CSV text, in base64, with a proposed file name made from the title and period.
import { csvTextOfTables } from './csv.js';
import { DATASET } from './report.js';
import { xlsxBytes } from './xlsx.js';

// The report's title and period as a file name: "/" and ":" become "-" (as in the PDF's name); a period of
// one day is named by that day once.
export function exportName(request, extension) {
  const title = String(request.title || 'تقرير').replace(/[/:]/g, '-');
  const { periodStart: start, periodEnd: end } = request;
  const period = start && end ? (start === end ? `_${start}` : `_${start}_${end}`) : '';
  return `${title}${period}.${extension}`;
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
  if (format === 'xlsx') return { name: exportName(report.request, 'xlsx'), bytes: xlsxBytes(report.tables) };
  if (format === 'csv') {
    return { name: exportName(report.request, 'csv'), bytes: new TextEncoder().encode(csvTextOfTables(report.tables)) };
  }
  throw new RangeError(`unknown export format: ${format}`);
}

// The body of the "nativeExport" message for the report in the format.
export function nativeExportBody(report, format) {
  const { name, bytes } = reportFile(report, format);
  return { dataset: DATASET, name, base64: toBase64(bytes) };
}
