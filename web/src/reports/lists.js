// Lists that are not tied to the staff roster: the audit of imported attendance files and the staff or
// records that the person found with the search.
import { clock, displayDay, isDay, periodSubtitle } from './calendar.js';
import { DATED_REGISTER, IMPORT_AUDIT, columnWidths } from './headers.js';
import { BODY_SIZE, ReportError, tableWidth } from './layout.js';
import { DASH, permissionType, statusText, timeOr } from './records.js';
import { assemble, lineOf, plainTablePages, printedRows, table } from './report.js';
import { permissionOf } from '../state/figures.js';
import { plainValue } from '../state/labels.js';
import { cutGraphemes, fitMiddle } from './text.js';

const ORIENTATION = 'landscape';

function count(value) {
  const n = Number(value);
  return Number.isFinite(n) && n >= 0 ? Math.round(n) : 0;
}

// The archive entries imported in the period (all when no period is given), newest first.
export function buildImportAudit(data, choice = {}, options = {}) {
  const from = typeof choice.from === 'string' ? choice.from : '';
  const to = typeof choice.to === 'string' ? choice.to : '';
  const widths = columnWidths(IMPORT_AUDIT, tableWidth(ORIENTATION));
  const entries = data.sourceArchives
    .filter((a) => a && typeof a === 'object')
    .map((a) => ({ a, day: typeof a.importedAt === 'string' ? a.importedAt.slice(0, 10) : '' }))
    .filter(({ day }) => (!from || day >= from) && (!to || day <= to))
    .sort((x, y) => (x.a.importedAt < y.a.importedAt ? 1 : x.a.importedAt > y.a.importedAt ? -1 : 0));
  const rows = entries.map(({ a, day }) => {
    const c = a.counts && typeof a.counts === 'object' ? a.counts : {};
    return [
      /^\d{4}-\d{2}-\d{2}$/.test(day) ? displayDay(day) : DASH,
      plainValue(a.fileName) || DASH,
      count(c.added), count(c.updated), count(c.duplicate), count(c.conflicting), count(c.invalid), count(c.unmatched),
    ];
  });
  // A file name has no break opportunities: on the page a long one is shortened in its middle, not wrapped.
  const printed = printedRows(rows, { 1: (name) => fitMiddle(name, BODY_SIZE, widths[1] - 5) });
  const pages = plainTablePages('import-audit', ORIENTATION, IMPORT_AUDIT, printed, { rowsPerPage: options.rowsPerPage });
  return assemble({
    kind: 'import-audit', title: 'سجل اعتماد ملفات الحضور',
    subtitle: from && to ? periodSubtitle(from, to) : 'جميع الملفات المعتمدة', orientation: ORIENTATION,
    from, to, data, pages, tables: [table('الملفات المعتمدة', IMPORT_AUDIT, rows)],
  });
}

// choice: { query, from, to, records: [{ employeeId, date }] } for the records found in the period searched,
// or { query, employeeIds } for found staff (one row each, without a day). The period printed is the one
// searched, however few of its days the rows fall on; a search of the staff has none.
export function buildSearch(data, choice = {}, options = {}) {
  const query = typeof choice.query === 'string' ? choice.query.trim() : '';
  const widths = columnWidths(DATED_REGISTER, tableWidth(ORIENTATION));
  const found = [];
  if (Array.isArray(choice.records)) {
    for (const key of choice.records) {
      const employee = data.employeeById.get(key?.employeeId);
      const record = employee ? data.record(employee.id, key.date) : undefined;
      if (record) found.push({ employee, record });
    }
  } else if (Array.isArray(choice.employeeIds)) {
    for (const id of choice.employeeIds) {
      const employee = data.employeeById.get(id);
      if (employee) found.push({ employee, record: undefined });
    }
  } else {
    throw new ReportError('input', 'لا توجد نتائج بحث لتصديرها.');
  }
  const rows = found.map(({ employee, record }, i) => [
    i + 1,
    employee.name,
    employee.national,
    record ? displayDay(record.date) : DASH,
    timeOr(record?.arrival),
    timeOr(record?.departure),
    data.late(record) > 0 ? clock(data.late(record)) : DASH,
    permissionOf(record) ? permissionType(record) : DASH,
    record ? statusText(record, data.isLate(record)) : (employee.active === false ? 'غير نشط' : 'على رأس العمل'),
  ]);
  const searched = Array.isArray(choice.records) && isDay(choice.from) && isDay(choice.to) && choice.from <= choice.to;
  const from = searched ? choice.from : '';
  const to = searched ? choice.to : '';
  const band = [
    { title: 'عبارة البحث', value: cutGraphemes(query || DASH, 60) },
    { title: 'عدد النتائج', value: String(rows.length) },
    { title: 'الفترة', value: searched ? periodSubtitle(from, to) : DASH },
  ];
  const pages = plainTablePages('search', ORIENTATION, DATED_REGISTER, printedRows(rows, { 1: lineOf(widths[1]) }),
    { rowsPerPage: options.rowsPerPage, identity: band });
  return assemble({
    kind: 'search', title: 'نتائج البحث', subtitle: query ? `البحث عن: ${query}` : 'نتائج البحث في السجلات',
    orientation: ORIENTATION, from, to, data, pages,
    tables: [table('نتائج البحث', DATED_REGISTER, rows)],
  });
}
