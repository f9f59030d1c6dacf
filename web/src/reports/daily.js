// The day's reports: the roster ("daily"), the staff summary ("daily-summary") and the register
// ("daily-combined"). The roster and the register close with the day's cards and its late list, on the last
// page of the table where they fit (closingCardPages).
import { clock, isDay, periodSubtitle, weekday, displayDay } from './calendar.js';
import { DAY_ROSTER, REGISTER, STAFF_SUMMARY, columnWidths } from './headers.js';
import { BODY_SIZE, ReportError, measuredRowHeight, pageCapacity, tableWidth } from './layout.js';
import { DASH, permissionIntervals, permissionType, statusText, timeOr, uncountedLine } from './records.js';
import {
  isAbsence, isAttendedDay, isCountedPermission, isLeaveDay, isRemoteDay, permissionMinutes, permissionOf,
} from '../state/figures.js';
import { assemble, card, closingCardPages, lineOf, printedRow, printedRows, table } from './report.js';
import { breakLongWords, fitMiddle, estimateWidth, words } from './text.js';
import { nounFor } from '../state/counts.js';

const ORIENTATION = 'landscape';

function requireDay(choice) {
  const day = choice?.day;
  if (!isDay(day)) throw new ReportError('input', 'يُرجى اختيار يوم التقرير.');
  return day;
}

function dayFacts(data, day) {
  const staff = data.staffFor(day, day).map((employee) => {
    const record = data.record(employee.id, day);
    return { employee, record, late: data.late(record), lateDay: data.isLate(record) };
  });
  const count = (test) => staff.filter(({ record }) => test(record)).length;
  const records = staff.map(({ record }) => record).filter(Boolean);
  // The late list prints each one's minutes, so it names the late days whose minutes are known; a late day
  // without an arrival stands in the table and the late count.
  return {
    staff,
    attended: count(isAttendedDay),
    late: staff.filter((s) => s.lateDay).length,
    absent: count(isAbsence),
    permission: count(isCountedPermission),
    // A permission of a kind the reports do not count is named above the table instead.
    caption: uncountedLine(records),
    leave: count(isLeaveDay),
    remote: count(isRemoteDay),
    lateList: staff.filter((s) => s.late > 0).map(({ employee, late }) => ({ name: employee.name ?? '', minutes: late })),
  };
}

function lateClock(minutes) {
  return minutes > 0 ? clock(minutes) : DASH;
}

// A free note, whole: the renderer wraps it in its column and the row grows with it. Only a note that a
// whole page cannot hold beside its row (or a word wider than the column) is cut, at whole words with "…";
// `fits(text)` tells whether the row holds a note text. Gives { text, cut }.
function noteCell(note, width, fits) {
  const list = words(note);
  if (list.length === 0) return { text: DASH, cut: false };
  const whole = list.join(' ');
  if (list.every((w) => estimateWidth(w, BODY_SIZE) <= width) && fits(whole)) return { text: whole, cut: false };
  let kept = '';
  for (const w of list.map((word) => (estimateWidth(word, BODY_SIZE) > width ? fitMiddle(word, BODY_SIZE, width) : word))) {
    const candidate = kept ? `${kept} ${w}` : w;
    if (!fits(`${candidate} …`)) break;
    kept = candidate;
  }
  return { text: kept ? `${kept} …` : '…', cut: true };
}

// The day's cards, the first `count` of: attended, late, absent, permission, leave, remote.
function dayCards(facts, count) {
  return [
    card('الحضور', facts.attended, `من ${facts.staff.length}`, 'green'),
    card('التأخير', facts.late, nounFor(facts.late, 'case'), 'purple'),
    card('الغياب', facts.absent, nounFor(facts.absent, 'case'), 'red'),
    card('الاستئذان', facts.permission, nounFor(facts.permission, 'case'), 'gold'),
    card('الإجازات', facts.leave, nounFor(facts.leave, 'case'), 'blue'),
    card('الحضور عن بُعد', facts.remote, nounFor(facts.remote, 'case'), 'teal'),
  ].slice(0, count);
}

// A printer of printedRow for a free text of a person (name, job) in a column `width` points wide: any word
// wider than the column broken into pieces that fit (breakLongWords); the tables, and so the XLSX and CSV
// files, keep it whole.
function wrapIn(width) {
  return (text) => breakLongWords(text, BODY_SIZE, width - 5);
}

// Names the day's row of a person, for the refusal of a row that no page holds: the person and the day.
function rowNamer(facts, day) {
  return (index) => `${facts.staff[index]?.employee.name ?? ''} ليوم ${displayDay(day)}`;
}

function subtitleOf(day) {
  return `${weekday(day)} ${displayDay(day)}`;
}

export function buildDaily(data, choice, options = {}) {
  const day = requireDay(choice);
  const facts = dayFacts(data, day);
  const widths = columnWidths(DAY_ROSTER, tableWidth(ORIENTATION));
  const rows = facts.staff.map(({ employee, record, late, lateDay }, i) => [
    i + 1,
    employee.name ?? '',
    employee.national ?? '',
    employee.job ?? '',
    timeOr(record?.arrival),
    timeOr(record?.departure),
    lateClock(late),
    permissionType(record),
    permissionIntervals(record),
    statusText(record, lateDay),
  ]);
  const printed = printedRows(rows, { 1: wrapIn(widths[1]), 3: wrapIn(widths[3]) });
  const pages = () => closingCardPages('daily', ORIENTATION, DAY_ROSTER, printed, dayCards(facts, 4), {
    cost: (row) => measuredRowHeight(row.map(String), widths, 8), rowsPerPage: options.rowsPerPage, caption: facts.caption,
    lateEntries: facts.lateList, rowName: rowNamer(facts, day),
  });
  return assemble({
    kind: 'daily', title: 'تقرير الحضور اليومي', subtitle: subtitleOf(day), orientation: ORIENTATION,
    from: day, to: day, data, pages, tables: [table('الحضور اليومي', DAY_ROSTER, rows)],
  });
}

// Besides { request, tables } it gives `cuts`: the people whose note the page could not hold whole, for the
// person to be told before the export (the tables, and so the XLSX and CSV files, keep every note whole).
export function buildDailySummary(data, choice, options = {}) {
  const day = requireDay(choice);
  const facts = dayFacts(data, day);
  const widths = columnWidths(STAFF_SUMMARY, tableWidth(ORIENTATION));
  const room = pageCapacity('daily-summary', ORIENTATION, { sectionTitle: Boolean(facts.caption) }).points;
  const cuts = [];
  const pdfRows = [];
  const rows = facts.staff.map(({ employee, record, lateDay }, i) => {
    const permission = permissionOf(record);
    const row = [
      i + 1,
      employee.name ?? '',
      employee.job ?? '',
      statusText(record, lateDay),
      timeOr(record?.arrival),
      timeOr(record?.departure),
      data.lateCell(record),
      permission ? `${permissionType(record)} ${clock(permissionMinutes(record))}` : DASH,
    ];
    const printed = printedRow(row, { 1: wrapIn(widths[1]), 2: wrapIn(widths[2]) });
    const note = typeof record?.note === 'string' ? record.note.trim() : '';
    const fits = (text) => measuredRowHeight([...printed, text].map(String), widths) <= room;
    const cell = noteCell(note, widths[8] - 5, fits);
    if (cell.cut) cuts.push({ name: employee.name ?? '', date: day });
    pdfRows.push([...printed, cell.text]);
    return [...row, note || DASH];
  });
  const pages = () => closingCardPages('daily-summary', ORIENTATION, STAFF_SUMMARY, pdfRows, dayCards(facts, 6), {
    cost: (row) => measuredRowHeight(row.map(String), widths), rowsPerPage: options.rowsPerPage, caption: facts.caption,
    rowName: rowNamer(facts, day),
  });
  const report = assemble({
    kind: 'daily-summary', title: 'ملخص الحضور اليومي', subtitle: subtitleOf(day), orientation: ORIENTATION,
    from: day, to: day, data, pages, tables: [table('ملخص اليوم', STAFF_SUMMARY, rows)],
  });
  return { ...report, cuts };
}

export function buildDailyCombined(data, choice, options = {}) {
  const day = requireDay(choice);
  const facts = dayFacts(data, day);
  const widths = columnWidths(REGISTER, tableWidth(ORIENTATION));
  const rows = facts.staff.map(({ employee, record, late, lateDay }, i) => [
    i + 1,
    employee.name,
    employee.national,
    timeOr(record?.arrival),
    timeOr(record?.departure),
    lateClock(late),
    permissionOf(record) ? clock(permissionMinutes(record)) : DASH,
    isAbsence(record) ? 'غياب' : DASH,
    statusText(record, lateDay),
  ]);
  const printed = printedRows(rows, { 1: lineOf(widths[1]) });
  const pages = () => closingCardPages('daily-combined', ORIENTATION, REGISTER, printed, dayCards(facts, 5), {
    rowsPerPage: options.rowsPerPage, lateEntries: facts.lateList, caption: facts.caption, rowName: rowNamer(facts, day),
  });
  return assemble({
    kind: 'daily-combined', title: 'التقرير اليومي الموحد', subtitle: periodSubtitle(day, day),
    orientation: ORIENTATION, from: day, to: day, data, pages,
    tables: [table('سجل اليوم', REGISTER, rows)],
  });
}
