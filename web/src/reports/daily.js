// The day's reports: the roster ("daily"), the staff summary ("daily-summary") and the register with its
// cards and late list on one page where they fit ("daily-combined").
import { clock, isDay, periodSubtitle, weekday, displayDay } from './calendar.js';
import { DAY_ROSTER, REGISTER, STAFF_SUMMARY, columnWidths } from './headers.js';
import { BODY_SIZE, ReportError, chunk, measuredRowHeight, pageCapacity, tableWidth } from './layout.js';
import { LIMITS } from './limits.js';
import {
  DASH, isAbsent, isAttended, lateMinutes, permissionIntervals, permissionMinutes, permissionOf, permissionType,
  statusText, timeOr,
} from './records.js';
import { assemble, card, closingCardPages, oneLine, table } from './report.js';
import { estimateLines, fitMiddle, estimateWidth, words } from './text.js';

const ORIENTATION = 'landscape';

function requireDay(choice) {
  const day = choice?.day;
  if (!isDay(day)) throw new ReportError('input', 'يُرجى اختيار يوم التقرير.');
  return day;
}

function dayFacts(data, day) {
  const staff = data.staffFor(day, day).map((employee) => ({ employee, record: data.record(employee.id, day) }));
  const count = (test) => staff.filter(({ record }) => test(record)).length;
  return {
    staff,
    attended: count(isAttended),
    late: count((r) => lateMinutes(r) > 0),
    absent: count(isAbsent),
    permission: count((r) => permissionOf(r) !== null),
    leave: count((r) => r?.status === 'leave'),
    remote: count((r) => r?.status === 'remote'),
    lateList: staff.filter(({ record }) => lateMinutes(record) > 0)
      .map(({ employee, record }) => ({ name: employee.name ?? '', minutes: lateMinutes(record) })),
  };
}

function lateClock(record) {
  const m = lateMinutes(record);
  return m > 0 ? clock(m) : DASH;
}

// A free note kept to at most three wrapped lines of its column, long words shortened in their middle.
function noteCell(text, width) {
  if (!text) return DASH;
  const fitted = words(text).map((w) => (estimateWidth(w, BODY_SIZE) > width ? fitMiddle(w, BODY_SIZE, width) : w));
  let kept = '';
  for (const w of fitted) {
    const candidate = kept ? `${kept} ${w}` : w;
    if (estimateLines(`${candidate} …`, BODY_SIZE, width) > 3) return `${kept} …`;
    kept = candidate;
  }
  return kept || DASH;
}

// The day's cards, the first `count` of: attended, late, absent, permission, leave, remote.
function dayCards(facts, count) {
  return [
    card('الحضور', facts.attended, `من ${facts.staff.length}`, 'green'),
    card('التأخير', facts.late, 'حالات', 'purple'),
    card('الغياب', facts.absent, 'حالات', 'red'),
    card('الاستئذان', facts.permission, 'حالات', 'gold'),
    card('الإجازات', facts.leave, 'حالات', 'blue'),
    card('الحضور عن بُعد', facts.remote, 'حالات', 'teal'),
  ].slice(0, count);
}

function subtitleOf(day) {
  return `${weekday(day)} ${displayDay(day)}`;
}

export function buildDaily(data, choice, options = {}) {
  const day = requireDay(choice);
  const facts = dayFacts(data, day);
  const widths = columnWidths(DAY_ROSTER, tableWidth(ORIENTATION));
  const rows = facts.staff.map(({ employee, record }, i) => [
    i + 1,
    employee.name ?? '',
    employee.national ?? '',
    employee.job ?? '',
    timeOr(record?.arrival),
    timeOr(record?.departure),
    lateClock(record),
    permissionType(record),
    permissionIntervals(record),
    statusText(record),
  ]);
  const pages = closingCardPages('daily', ORIENTATION, DAY_ROSTER, rows, dayCards(facts, 4), {
    cost: (row) => measuredRowHeight(row.map(String), widths, 8), rowsPerPage: options.rowsPerPage,
  });
  for (const entries of chunk(facts.lateList, LIMITS.lateEntries)) pages.push({ lateEntries: entries });
  return assemble({
    kind: 'daily', title: 'تقرير الحضور اليومي', subtitle: subtitleOf(day), orientation: ORIENTATION,
    from: day, to: day, data, pages, tables: [table('الحضور اليومي', DAY_ROSTER, rows)],
  });
}

export function buildDailySummary(data, choice, options = {}) {
  const day = requireDay(choice);
  const facts = dayFacts(data, day);
  const widths = columnWidths(STAFF_SUMMARY, tableWidth(ORIENTATION));
  const rows = facts.staff.map(({ employee, record }, i) => {
    const permission = permissionOf(record);
    return [
      i + 1,
      employee.name ?? '',
      employee.job ?? '',
      statusText(record),
      timeOr(record?.arrival),
      timeOr(record?.departure),
      lateMinutes(record),
      permission ? `${permissionType(record)} ${clock(permissionMinutes(record))}` : DASH,
      noteCell(typeof record?.note === 'string' ? record.note.trim() : '', widths[8] - 5),
    ];
  });
  const pages = closingCardPages('daily-summary', ORIENTATION, STAFF_SUMMARY, rows, dayCards(facts, 6), {
    cost: (row) => measuredRowHeight(row.map(String), widths), rowsPerPage: options.rowsPerPage,
  });
  return assemble({
    kind: 'daily-summary', title: 'ملخص الحضور اليومي', subtitle: subtitleOf(day), orientation: ORIENTATION,
    from: day, to: day, data, pages, tables: [table('ملخص اليوم', STAFF_SUMMARY, rows)],
  });
}

export function buildDailyCombined(data, choice, options = {}) {
  const day = requireDay(choice);
  const facts = dayFacts(data, day);
  const widths = columnWidths(REGISTER, tableWidth(ORIENTATION));
  const rows = facts.staff.map(({ employee, record }, i) => [
    i + 1,
    oneLine(employee.name ?? '', BODY_SIZE, widths[1] - 5),
    employee.national ?? '',
    timeOr(record?.arrival),
    timeOr(record?.departure),
    lateClock(record),
    permissionOf(record) ? clock(permissionMinutes(record)) : DASH,
    isAbsent(record) ? 'غياب' : DASH,
    statusText(record),
  ]);
  const cards = dayCards(facts, 5);
  const late = facts.lateList;
  // The late list joins the register's last page when the page still holds a row with it.
  const together = late.length <= LIMITS.lateEntries &&
    pageCapacity('daily-combined', ORIENTATION, { cards: cards.length, lateEntries: late.length }).rows >= 1;
  const pages = closingCardPages('daily-combined', ORIENTATION, REGISTER, rows, cards, {
    rowsPerPage: options.rowsPerPage, lateEntries: together ? late : [],
  });
  if (!together) for (const entries of chunk(late, LIMITS.lateEntries)) pages.push({ lateEntries: entries });
  return assemble({
    kind: 'daily-combined', title: 'التقرير اليومي الموحد', subtitle: periodSubtitle(day, day),
    orientation: ORIENTATION, from: day, to: day, data, pages,
    tables: [table('سجل اليوم', REGISTER, rows)],
  });
}
