// The report kinds as the reports screen offers them (Arabic names, grouped) and the person's choice made
// from the screen's fields for each kind's builder. Pure: no DOM.
import { isDay, parseDay } from './calendar.js';
import { ReportError } from './layout.js';
import { ReportData, STATUS_LABELS } from './records.js';
import { labelFrom } from '../state/labels.js';
import { asciiDigits } from '../state/digits.js';

// needs: which fields the kind asks for: day | period | employee (one employee and a period) |
// audit (all files or a period) | search (a query over records or staff, in a period) | analytics.
export const KIND_GROUPS = [
  ['تقارير اليوم', [
    ['daily', 'تقرير الحضور اليومي', 'day'],
    ['daily-summary', 'ملخص الحضور اليومي', 'day'],
    ['daily-combined', 'التقرير اليومي الموحد', 'day'],
  ]],
  ['تقارير الفترة', [
    ['monthly', 'تقرير الحضور الشهري', 'period'],
    ['permission-monthly', 'كشف الاستئذانات الشهري', 'period'],
    ['absence-matrix', 'سجل الغياب', 'period'],
    ['late', 'كشف التأخير', 'period'],
    ['remote-leave', 'كشف الحضور عن بُعد والإجازات', 'period'],
    ['rankings', 'تقرير المفاضلة', 'period'],
    ['analytics', 'تقرير المقارنة', 'analytics'],
  ]],
  ['تقارير الموظف', [
    ['individual', 'التقرير الفردي', 'employee'],
    ['employee-events', 'سجل أحداث الموظفـ/ـة', 'employee'],
  ]],
  ['البحث والتدقيق', [
    ['search', 'نتائج البحث', 'search'],
    ['import-audit', 'سجل اعتماد ملفات الحضور', 'audit'],
  ]],
];

// The kinds made for one month at a time: their period is chosen as a month (and can still be narrowed).
export const MONTH_KINDS = Object.freeze(['monthly', 'permission-monthly']);

export const KINDS = Object.freeze(Object.fromEntries(
  KIND_GROUPS.flatMap(([, kinds]) => kinds.map(([kind, name, needs]) => [kind, { kind, name, needs }]))));

// The fields' first values: today, and the month so far.
export function defaultForm(today) {
  return {
    kind: 'daily', day: today, from: today.slice(0, 8) + '01', to: today, employeeId: '',
    query: '', scope: 'records', unit: 'count', by: 'employee', auditAll: true,
  };
}

function period(form) {
  if (!isDay(form.from) || !isDay(form.to)) throw new ReportError('input', 'يُرجى اختيار فترة صحيحة (من تاريخ إلى تاريخ).');
  if (form.from > form.to) throw new ReportError('input', 'تاريخ البداية بعد تاريخ النهاية.');
  return { from: form.from, to: form.to };
}

function normal(text) {
  return asciiDigits(text).trim().toLowerCase();
}

function includes(values, q) {
  return values.some((v) => typeof v === 'string' && v.toLowerCase().includes(q));
}

// The staff whose name, civil number, job, specialty or employee number holds the query.
export function findStaff(state, query) {
  const q = normal(query);
  return state.employees.filter((e) => includes([e.name, e.national, e.job, e.specialty, e.employeeNumber], q));
}

// The records of the period whose employee, day, status, note or times hold the query, by day then name;
// the records read as every report reads them (ReportData): one per employee and day, on real days only.
export function findRecords(state, query, from, to) {
  const q = normal(query);
  const byId = new Map(state.employees.map((e) => [e.id, e]));
  const read = new ReportData(state);
  return [...read.byEmployee.values()].flatMap((days) => [...days.values()])
    .filter((r) => r.date >= from && r.date <= to && byId.has(r.employeeId))
    .filter((r) => {
      const e = byId.get(r.employeeId);
      return includes([e.name, e.national, e.job, r.date, labelFrom(STATUS_LABELS, r.status, ''), r.note, r.arrival, r.departure], q);
    })
    .sort((a, b) => (a.date === b.date ? String(byId.get(a.employeeId).name).localeCompare(String(byId.get(b.employeeId).name), 'ar')
      : a.date < b.date ? -1 : 1));
}

// The radio groups of the screen and the form's key each sets; auditAll's values are "true" and "false".
const RADIOS = { 'report-kind': 'kind', scope: 'scope', unit: 'unit', by: 'by', auditAll: 'auditAll' };
const DAY_FIELDS = new Set(['day', 'from', 'to']);
const TEXT_FIELDS = new Set(['employeeId', 'query']);

// The form as the screen's controls show it ({ name, type, value, checked }, read at the click): a choice
// whose change was not handled yet (a list's, a radio's) is still the one the request carries. A day field's
// text is read as the field reads it; text that names no day leaves the day empty, so that the choice is
// refused rather than made of the day before it. Controls of other names are not read.
export function formShown(form, controls) {
  const shown = { ...form };
  for (const { name, type, value, checked } of controls) {
    if (type === 'radio') {
      if (checked && RADIOS[name]) shown[RADIOS[name]] = name === 'auditAll' ? value === 'true' : value;
    } else if (DAY_FIELDS.has(name)) {
      shown[name] = parseDay(value) ?? '';
    } else if (TEXT_FIELDS.has(name)) {
      shown[name] = value;
    }
  }
  return shown;
}

// The builder's choice for the form's kind; a ReportError (code "input") tells what is missing.
export function choiceOf(form, state) {
  const needs = KINDS[form.kind]?.needs;
  switch (needs) {
    case 'day':
      if (!isDay(form.day)) throw new ReportError('input', 'يُرجى اختيار يوم التقرير.');
      return { day: form.day };
    case 'period':
      return period(form);
    case 'employee':
      if (!form.employeeId) throw new ReportError('input', 'يُرجى اختيار الموظفـ/ـة.');
      return { employeeId: form.employeeId, ...period(form) };
    case 'audit':
      return form.auditAll ? {} : period(form);
    case 'analytics': {
      const choice = { ...period(form), unit: form.unit === 'rate' ? 'rate' : 'count' };
      if (form.by === 'month') {
        choice.by = 'month';
        if (form.employeeId) choice.employeeId = form.employeeId;
      }
      return choice;
    }
    case 'search': {
      const query = String(form.query ?? '').trim();
      if (!query) throw new ReportError('input', 'اكتب عبارة البحث أولًا.');
      if (form.scope === 'staff') {
        const found = findStaff(state, query);
        if (!found.length) throw new ReportError('input', 'لا يوجد موظف يطابق البحث.');
        return { query, employeeIds: found.map((e) => e.id) };
      }
      const { from, to } = period(form);
      const found = findRecords(state, query, from, to);
      if (!found.length) throw new ReportError('input', 'لا توجد سجلات تطابق البحث في الفترة المختارة.');
      return { query, from, to, records: found.map((r) => ({ employeeId: r.employeeId, date: r.date })) };
    }
    default:
      throw new ReportError('input', 'يُرجى اختيار نوع التقرير.');
  }
}
