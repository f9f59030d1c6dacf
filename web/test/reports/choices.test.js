// The reports screen's choices: every kind is offered, and the fields a person fills give a choice that
// builds, or an Arabic reason when something is missing.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { REPORT_KINDS, ReportError, buildReport } from '../../src/reports/index.js';
import { KINDS, choiceOf, defaultForm, formShown } from '../../src/reports/choices.js';
import { BUSY_DAY, MONTH_FROM, MONTH_TO, schoolState } from './fixtures.js';

const state = schoolState();
const form = (fields) => ({ ...defaultForm('2026-11-30'), from: MONTH_FROM, to: MONTH_TO, day: BUSY_DAY, ...fields });

test('every kind the builders offer is on the screen, with an Arabic name, and builds from the default fields', () => {
  assert.deepEqual(Object.keys(KINDS).sort(), [...REPORT_KINDS].sort());
  const extra = { individual: { employeeId: 'emp-d4' }, 'employee-events': { employeeId: 'emp-d4' }, search: { query: 'غياب' } };
  for (const kind of REPORT_KINDS) {
    assert.match(KINDS[kind].name, /[\u0600-\u06ff]/, kind);
    const report = buildReport(kind, state, choiceOf(form({ kind, ...extra[kind] }), state));
    assert.equal(report.request.kind, kind);
    assert.ok(report.request.pages.length >= 1, kind);
  }
});

test('the fields give the builder its choice', () => {
  const absentDays = state.records.filter((r) => r.status === 'absent').length;
  const cases = [
    [{ kind: 'daily' }, { day: BUSY_DAY }],
    [{ kind: 'late', from: '2026-11-03', to: '2026-11-09' }, { from: '2026-11-03', to: '2026-11-09' }],
    [{ kind: 'import-audit', auditAll: true }, {}],
    [{ kind: 'import-audit', auditAll: false }, { from: MONTH_FROM, to: MONTH_TO }],
    [{ kind: 'analytics', unit: 'rate', by: 'employee', employeeId: 'emp-a1' }, { from: MONTH_FROM, to: MONTH_TO, unit: 'rate' }],
    [{ kind: 'analytics', by: 'month', employeeId: 'emp-a1' }, { from: MONTH_FROM, to: MONTH_TO, unit: 'count', by: 'month', employeeId: 'emp-a1' }],
    [{ kind: 'search', scope: 'staff', query: 'معلمة' }, { query: 'معلمة', employeeIds: ['emp-a1', 'emp-b2', 'emp-d4', 'emp-f6'] }],
    [{ kind: 'search', scope: 'staff', query: '1045678901' }, { query: '1045678901', employeeIds: ['emp-c3'] }],
  ];
  for (const [fields, choice] of cases) assert.deepEqual(choiceOf(form(fields), state), choice, JSON.stringify(fields));
  const found = choiceOf(form({ kind: 'search', query: ' غياب ' }), state);
  assert.equal(found.records.length, absentDays, 'the status word finds every absence of the period');
  assert.deepEqual(found.records.map((r) => r.date), [...found.records.map((r) => r.date)].sort());
  const week = choiceOf(form({ kind: 'search', query: 'الزهراني', from: '2026-11-01', to: '2026-11-07' }), state);
  assert.ok(week.records.length > 0 && week.records.every((r) => r.employeeId === 'emp-b2' && r.date <= '2026-11-07'));
});

test('missing or wrong fields give a reason, not a report', () => {
  const cases = [
    [{ kind: 'daily', day: '' }, /يوم التقرير/],
    [{ kind: 'monthly', from: '2026-11-30', to: '2026-11-01' }, /تاريخ البداية بعد تاريخ النهاية/],
    [{ kind: 'monthly', from: '2026-02-30' }, /فترة صحيحة/],
    [{ kind: 'individual', employeeId: '' }, /الموظفـ\/ـة/],
    [{ kind: 'search', query: '   ' }, /عبارة البحث/],
    [{ kind: 'search', query: 'لا أحد بهذا الاسم' }, /لا توجد سجلات/],
    [{ kind: 'search', scope: 'staff', query: 'لا أحد بهذا الاسم' }, /لا يوجد موظف/],
    [{ kind: 'unknown' }, /نوع التقرير/],
  ];
  for (const [fields, reason] of cases) {
    assert.throws(() => choiceOf(form(fields), state), (e) => e instanceof ReportError && e.code === 'input' && reason.test(e.message), JSON.stringify(fields));
  }
});

// What the person asked for is the report's period, whatever rows it finds: a search whose first match is
// days after the asked start still names the asked days, and so does every other kind.
test('every kind prints the period that was asked for, not the span of what it found', () => {
  const asked = { from: '2026-10-25', to: '2026-11-17' };
  const printed = 'الفترة من 25/10/2026 إلى 17/11/2026';
  const extra = { individual: { employeeId: 'emp-d4' }, 'employee-events': { employeeId: 'emp-d4' }, search: { query: 'غياب' },
    'import-audit': { auditAll: false } };
  for (const kind of REPORT_KINDS) {
    const choice = choiceOf(form({ kind, ...asked, ...extra[kind] }), state);
    const { request } = buildReport(kind, state, choice);
    const texts = [request.subtitle, ...request.pages.flatMap((p) => (p.identity ?? []).map((i) => i.value))];
    if (KINDS[kind].needs === 'day') {
      assert.deepEqual([request.periodStart, request.periodEnd], [BUSY_DAY, BUSY_DAY], kind);
      continue;
    }
    assert.deepEqual([request.periodStart, request.periodEnd], [asked.from, asked.to], kind);
    assert.ok(texts.some((t) => t.includes(printed)), `${kind}: ${JSON.stringify(texts)}`);
    assert.ok(texts.every((t) => !/الفترة من (?!25\/10\/2026 إلى 17\/11\/2026)/.test(t)), `${kind}: ${JSON.stringify(texts)}`);
  }
  // A search of the staff asks for no period and names none.
  const staff = buildReport('search', state, choiceOf(form({ kind: 'search', scope: 'staff', query: 'معلمة' }), state)).request;
  assert.deepEqual([staff.periodStart, staff.periodEnd], ['', '']);
});

// The controls of the reports screen as it reads them at a click: { name, type, value, checked }.
const control = (name, value, extra = {}) => ({ name, type: 'text', value, checked: false, ...extra });
const radio = (name, value, checked) => control(name, value, { type: 'radio', checked });

// A choice made just before the PDF button (a list's change not yet handled, a radio drawn over) is what the
// screen shows at the click: the request is made from the controls, never from a form that missed it.
test('the choice at a click is what the controls show, whatever the form was last told', () => {
  const told = form({ kind: 'individual', employeeId: 'emp-a1' });
  const cases = [
    ['another employee chosen in the list', [radio('report-kind', 'individual', true), control('employeeId', 'emp-b2', { type: 'select-one' }),
      control('from', '03/11/2026'), control('to', '09/11/2026')],
    { employeeId: 'emp-b2', from: '2026-11-03', to: '2026-11-09' }],
    ['another kind ticked', [radio('report-kind', 'individual', false), radio('report-kind', 'late', true),
      control('from', '01/11/2026'), control('to', '30/11/2026')], { from: MONTH_FROM, to: MONTH_TO }],
    ['the comparison by month as a rate', [radio('report-kind', 'analytics', true), radio('by', 'employee', false), radio('by', 'month', true),
      radio('unit', 'count', false), radio('unit', 'rate', true), control('employeeId', '', { type: 'select-one' }),
      control('from', '01/11/2026'), control('to', '30/11/2026')], { from: MONTH_FROM, to: MONTH_TO, unit: 'rate', by: 'month' }],
    ['the files of a period, typed in Arabic digits', [radio('report-kind', 'import-audit', true), radio('auditAll', 'true', false),
      radio('auditAll', 'false', true), control('from', '٠١/١١/٢٠٢٦'), control('to', '30/11/2026')], { from: MONTH_FROM, to: MONTH_TO }],
  ];
  for (const [name, controls, choice] of cases) assert.deepEqual(choiceOf(formShown(told, controls), state), choice, name);
  // A day field whose text names no day gives no day, so the choice is refused rather than made of the old one.
  assert.throws(() => choiceOf(formShown(told, [control('from', '31/02/2026')]), state), /فترة صحيحة/);
  assert.deepEqual(formShown(told, []), told, 'without controls the form stands');
});

// A state that a restore or a load did not hold to the rules (a report can be given any state): records whose
// date is no real day, and an earlier second record of an employee's day. Every kind, the search's choice
// included, reads it as the grid does: the first are in no report, and of the second only the later one.
test('records no screen could show are read by every kind as the grid reads them', () => {
  const dirty = schoolState();
  const absent = dirty.records.findIndex((r) => r.status === 'absent');
  dirty.records.splice(absent, 0, { ...dirty.records[absent], note: 'سجل أقدم لليوم نفسه' });
  dirty.records.push(
    { employeeId: 'emp-d4', date: '2026-11-04 ', status: 'absent' },
    { employeeId: 'emp-d4', date: '2026-11-1', status: 'present', arrival: '06:40' },
    { employeeId: 'emp-d4', date: '2026-11-29x', status: 'late', arrival: '07:30' },
  );
  const extra = { individual: { employeeId: 'emp-d4' }, 'employee-events': { employeeId: 'emp-d4' }, search: { query: 'غياب' } };
  for (const kind of REPORT_KINDS) {
    const fields = form({ kind, ...extra[kind] });
    const read = (s) => buildReport(kind, s, choiceOf(fields, s)).request;
    assert.deepEqual(read(dirty), read(state), kind);
  }
});
