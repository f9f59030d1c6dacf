// The report builders by kind. buildReport(kind, state, choice, options) gives { request, tables } (with
// `pdfRefusal` when the PDF cannot be laid out: pdfRequest) or throws a ReportError whose message can be
// shown to the person as it is.
import { buildAnalytics } from './analytics.js';
import { buildDaily, buildDailyCombined, buildDailySummary } from './daily.js';
import { buildEmployeeEvents, buildIndividual } from './employee.js';
import { ReportError } from './layout.js';
import { buildImportAudit, buildSearch } from './lists.js';
import { buildAbsenceMatrix, buildLate, buildMonthly, buildPermissionMonthly, buildRemoteLeave } from './period.js';
import { buildRankings } from './rankings.js';
import { ReportData } from './records.js';

export const BUILDERS = Object.freeze({
  daily: buildDaily,
  'daily-summary': buildDailySummary,
  'daily-combined': buildDailyCombined,
  individual: buildIndividual,
  monthly: buildMonthly,
  'permission-monthly': buildPermissionMonthly,
  'absence-matrix': buildAbsenceMatrix,
  late: buildLate,
  'remote-leave': buildRemoteLeave,
  'employee-events': buildEmployeeEvents,
  'import-audit': buildImportAudit,
  search: buildSearch,
  rankings: buildRankings,
  analytics: buildAnalytics,
});

export const REPORT_KINDS = Object.freeze(Object.keys(BUILDERS));

// `state` is the application state (or a ReportData made from it, to share one index across reports);
// `options.rowsPerPage` lowers the rows of every table page.
export function buildReport(kind, state, choice, options = {}) {
  const builder = BUILDERS[kind];
  if (!builder) throw new ReportError('input', 'نوع تقرير غير معروف.');
  const data = state instanceof ReportData ? state : new ReportData(state);
  return builder(data, choice ?? {}, options ?? {});
}

export { ReportData, ReportError };
export { LIMITS, requestProblem, pageProblem } from './limits.js';
export { nativeDocumentBody, fewerRowsPerPage, pdfRequest, DATASET } from './report.js';
