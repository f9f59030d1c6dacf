// Calendar days as the state keeps them ("YYYY-MM-DD", no time zone) and their Arabic display forms.
import { asciiDigits } from '../state/digits.js';

const DAY_MS = 86400000;
const DAY_PATTERN = /^(\d{4})-(\d{2})-(\d{2})$/;

export const WEEKDAYS = ['الأحد', 'الاثنين', 'الثلاثاء', 'الأربعاء', 'الخميس', 'الجمعة', 'السبت'];
export const MONTHS = ['يناير', 'فبراير', 'مارس', 'أبريل', 'مايو', 'يونيو', 'يوليو', 'أغسطس', 'سبتمبر',
  'أكتوبر', 'نوفمبر', 'ديسمبر'];

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// Whether `text` is a real day of the (proleptic Gregorian) calendar written "YYYY-MM-DD", from the year 100
// on (the years that Date.UTC does not read as 19yy). Worked out without a Date: every record a report or a
// load reads passes through here.
export function isDay(text) {
  if (typeof text !== 'string') return false;
  const m = DAY_PATTERN.exec(text);
  if (!m) return false;
  const year = +m[1];
  const month = +m[2];
  const day = +m[3];
  if (year < 100 || month < 1 || month > 12 || day < 1) return false;
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  return day <= (month === 2 && leap ? 29 : MONTH_DAYS[month - 1]);
}

function toTime(day) {
  if (!isDay(day)) throw new RangeError(`not a calendar day: ${day}`);
  return Date.parse(day + 'T00:00:00Z');
}

function fromTime(t) {
  return new Date(t).toISOString().slice(0, 10);
}

export function addDays(day, count) {
  return fromTime(toTime(day) + count * DAY_MS);
}

// Every day from `from` to `to`, both included.
export function daysOf(from, to) {
  const out = [];
  for (let t = toTime(from), end = toTime(to); t <= end; t += DAY_MS) out.push(fromTime(t));
  return out;
}

export function weekday(day) {
  return WEEKDAYS[new Date(toTime(day)).getUTCDay()];
}

// 2026-11-04 → 04/11/2026, the form that the report subtitle highlights.
export function displayDay(day) {
  return `${day.slice(8, 10)}/${day.slice(5, 7)}/${day.slice(0, 4)}`;
}

// A day as a person types it, read day first as the office writes dates: "11/12/2026", "11-12-2026",
// "11.12.2026", "1/2/2026", "11122026" (two digits of day, two of month, four of year), with a two-digit
// year read as 20yy ("11/12/26", "111226"), in any of the three sets of digits; a year first ("2026-12-11",
// as the state keeps days, or "2026/12/11") is read too. Returns "YYYY-MM-DD", or null when the text names no real day.
export function parseDay(input) {
  const text = asciiDigits(input).trim();
  let m = /^(\d{4})\s*[/\\.-]\s*(\d{1,2})\s*[/\\.-]\s*(\d{1,2})$/.exec(text);
  let parts = m ? [m[3], m[2], m[1]] : null;
  if (!parts && (m = /^(\d{1,2})\s*[/\\.\-\s]\s*(\d{1,2})\s*[/\\.\-\s]\s*(\d{4}|\d{2})$/.exec(text))) parts = [m[1], m[2], m[3]];
  if (!parts && (m = /^(\d{2})(\d{2})(\d{4}|\d{2})$/.exec(text))) parts = [m[1], m[2], m[3]];
  if (!parts) return null;
  const [day, month, year] = parts;
  const day4 = `${year.length === 2 ? '20' + year : year}-${month.padStart(2, '0')}-${day.padStart(2, '0')}`;
  return isDay(day4) ? day4 : null;
}

// 2026-12-11 → "الجمعة 11 ديسمبر 2026": the day spelled out, so that day and month cannot be taken one for
// the other.
export function spelledDay(day) {
  return `${weekday(day)} ${Number(day.slice(8, 10))} ${MONTHS[Number(day.slice(5, 7)) - 1]} ${day.slice(0, 4)}`;
}

// The first and the last day of a month ("YYYY-MM").
export function monthDays(month) {
  const [y, m] = [Number(month.slice(0, 4)), Number(month.slice(5, 7))];
  return { from: `${month}-01`, to: fromTime(Date.UTC(y, m, 0)) };
}

// The month `count` months after "YYYY-MM" (before it for a negative count).
export function addMonths(month, count) {
  const index = Number(month.slice(0, 4)) * 12 + Number(month.slice(5, 7)) - 1 + count;
  return `${String(Math.floor(index / 12)).padStart(4, '0')}-${String((index % 12) + 1).padStart(2, '0')}`;
}

// 2026-11-04 → 04/11, the caption of a day column.
export function shortDay(day) {
  return `${day.slice(8, 10)}/${day.slice(5, 7)}`;
}

export function monthName(month) {
  return `${MONTHS[Number(month.slice(5, 7)) - 1]} ${month.slice(0, 4)}`;
}

// The months ("YYYY-MM") that the period touches, each with its first and last day inside the period.
export function monthsOf(from, to) {
  const months = [];
  let day = from;
  while (day <= to) {
    const month = day.slice(0, 7);
    const [y, m] = [Number(month.slice(0, 4)), Number(month.slice(5, 7))];
    const monthEnd = fromTime(Date.UTC(y, m, 0));
    const last = monthEnd < to ? monthEnd : to;
    months.push({ month, from: day, to: last });
    day = addDays(last, 1);
  }
  return months;
}

export function periodSubtitle(from, to) {
  if (from === to) return `${weekday(from)} ${displayDay(from)}`;
  return `الفترة من ${displayDay(from)} إلى ${displayDay(to)}`;
}

// Minutes as H:MM with at least two hour digits (125 → 02:05).
export function clock(minutes) {
  const m = Math.max(0, Math.round(Number(minutes) || 0));
  return `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
}
