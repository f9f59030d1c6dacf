// The analytics chart: attendance, absence and personal permission compared across employees or across the
// months of the period, up to six a page beside the table of their figures, as counts or as rates of the
// recorded days.
import { monthName, monthsOf, periodSubtitle } from './calendar.js';
import { ANALYTICS_TABLE, PERIOD_TABLE } from './headers.js';
import { BODY_SIZE, ReportError, tableWidth } from './layout.js';
import { NOT_AVAILABLE } from '../nativeTexts.js';
import { countOf, countedPermissionKind, isAbsence, isAttendedDay, recordedDays } from '../state/figures.js';
import { assemble, card, oneLine, percent, requirePeriod, table } from './report.js';

const ORIENTATION = 'landscape';
// The chart shows the page's table beside it only when the table has at most this many rows: every page
// takes at most this many people (or months), so that each prints their figures beside its chart.
const COMPANION_ROWS = 6;
// The renderer gives the chart 46 % of the content width and the companion table the rest less a 12-point
// gap, in three equal columns. Its rows keep one line each, and a cell's line has the column less 5 points.
const COMPANION_TEXT_ROOM = ((tableWidth(ORIENTATION) * 0.54) - 12) / 3 - 5;
const METHOD = 'الحضور: أيام الحضور في المدرسة (حضور أو تأخير أو استئذان)؛ الغياب: أيام الغياب؛ ' +
  'الاستئذان الشخصي: أيام الاستئذان الشخصي؛ الأيام المسجلة: يوم لكل موظف في كل يوم سُجّل له؛ ' +
  'أيام العمل: أيام الدوام التي سُجّل فيها شيء. النسب من الأيام المسجلة.';
// The column and the card of the base that every rate of the report divides by.
const RECORDED = 'الأيام المسجلة';

// One bar's figures over its records: `recorded` the recorded days (a month of the whole staff counts a day
// once per employee), the base of the bar's rates and of the chart's totals line.
function tally(records) {
  return {
    records,
    recorded: recordedDays(records),
    present: countOf(records, isAttendedDay),
    absent: countOf(records, isAbsence),
    permission: countOf(records, (r) => countedPermissionKind(r) === 'personal'),
  };
}

// The items in pages of at most COMPANION_ROWS, in their order, as even as they divide (7 people: 4 and 3),
// so that no page of a comparison is left with one person's rings.
function comparisonPages(items) {
  const count = Math.ceil(items.length / COMPANION_ROWS);
  return Array.from({ length: count }, (_, p) =>
    items.slice(Math.ceil((p * items.length) / count), Math.ceil(((p + 1) * items.length) / count)));
}

function series(data, choice, from, to) {
  if (choice.by === 'month') {
    const ids = typeof choice.employeeId === 'string' ? [choice.employeeId] : data.staffFor(from, to).map((e) => e.id);
    if (typeof choice.employeeId === 'string' && !data.employeeById.has(choice.employeeId)) {
      throw new ReportError('input', 'يُرجى اختيار الموظفـ/ـة.');
    }
    return monthsOf(from, to).map((m) => ({
      name: monthName(m.month),
      ...tally(ids.flatMap((id) => data.recordsIn(id, m.from, m.to))),
    }));
  }
  const wanted = Array.isArray(choice.employeeIds) ? new Set(choice.employeeIds) : null;
  return data.staffFor(from, to)
    .filter((e) => !wanted || wanted.has(e.id))
    .map((e) => ({ name: e.name ?? '', ...tally(data.recordsIn(e.id, from, to)) }));
}

export function buildAnalytics(data, choice = {}, options = {}) {
  void options;
  const { from, to } = requirePeriod(choice);
  const unit = choice.unit === 'rate' ? 'rate' : 'count';
  const items = series(data, choice, from, to);
  const byMonth = choice.by === 'month';
  const companion = byMonth ? PERIOD_TABLE : ANALYTICS_TABLE;
  const person = byMonth && typeof choice.employeeId === 'string' ? data.employeeById.get(choice.employeeId) : null;
  const subtitle = person ? `${person.name ?? ''} • ${periodSubtitle(from, to)}` : periodSubtitle(from, to);
  if (items.length === 0) throw new ReportError('input', 'لا توجد بيانات للمقارنة في الفترة المختارة.');
  const sum = (k) => items.reduce((s, i) => s + i[k], 0);
  // Every rate divides by the recorded days that the first card and the table's column print; that card's
  // note names the school's work days of the period, whoever the comparison shows. A period without a recorded
  // day has no rate, as the chart's totals line says («0 ÷ 0 = —»).
  const rate = (k) => (sum('recorded') > 0 ? percent(sum(k), sum('recorded')) : NOT_AVAILABLE);
  const cards = [
    card(RECORDED, sum('recorded'), `أيام العمل: ${data.workdays(from, to)}`, 'blue'),
    card('الحضور', sum('present'), rate('present'), 'green'),
    card('الغياب', sum('absent'), rate('absent'), 'red'),
    card('الاستئذان الشخصي', sum('permission'), rate('permission'), 'gold'),
  ];
  const pages = comparisonPages(items).map((part) => ({
    badges: cards,
    analyticsUnit: unit,
    analyticsMethod: METHOD,
    analyticsBars: part.map((i) => ({
      name: i.name, present: i.present, absent: i.absent, permission: i.permission, workdays: i.recorded,
      available: i.recorded > 0,
    })),
    headers: [...companion.headers],
    // A name longer than the cell's line keeps its first words and "…", as the rankings' panels do; the
    // comparison table (the spreadsheet's) keeps it whole.
    rows: part.map((i) => [oneLine(i.name, BODY_SIZE, COMPANION_TEXT_ROOM), String(i.present), String(i.absent)]),
  }));
  // A person or a month without a recorded day has no rate: the chart prints NOT_AVAILABLE over it, and so
  // does the table.
  const rows = items.map((i) => [i.name, i.recorded, i.present, i.absent, i.permission,
    i.recorded > 0 ? percent(i.present, i.recorded) : NOT_AVAILABLE]);
  return assemble({
    kind: 'analytics', title: 'تقرير المقارنة', subtitle, orientation: ORIENTATION,
    from, to, data, pages,
    tables: [table('المقارنة', [companion.headers[0], RECORDED, 'الحضور', 'الغياب', 'الاستئذان الشخصي', 'نسبة الحضور'], rows)],
  });
}
