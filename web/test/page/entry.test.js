// What a person types into the page: digits of any of the three sets, times into the daily grid (an empty
// row included), days written day first, months, and a new employee's form.
import test from 'node:test';
import assert from 'node:assert/strict';
import { asciiDigits } from '../../src/state/digits.js';
import { entryRecord, newRecord, normalizeTime, scheduleFor } from '../../src/state/attendance.js';
import { addMonths, monthDays, parseDay, spelledDay } from '../../src/reports/calendar.js';
import { employeeError, employeeFromForm } from '../../src/state/model.js';
import { findStaff } from '../../src/reports/choices.js';
import { importMovements } from '../../src/import/csv.js';

test('Arabic-Indic and Eastern Arabic-Indic digits become ASCII digits, everything else stays', () => {
  for (const [typed, stored] of [
    ['١٠١٢٣٤٥٦٠٠', '1012345600'],
    ['۱۰۱۲۳۴۵۶۰۰', '1012345600'],
    ['٠١٢٣٤٥٦٧٨٩', '0123456789'],
    ['۰۱۲۳۴۵۶۷۸۹', '0123456789'],
    ['٧:٥٠ و 08:1۵', '7:50 و 08:15'],
    ['سعاد ABC ٫', 'سعاد ABC ٫'],
    ['', ''],
    [null, ''],
  ]) assert.equal(asciiDigits(typed), stored, String(typed));
});

test('times typed in any digits are read as HH:MM', () => {
  for (const [typed, time] of [['٠٧:٥٠', '07:50'], ['۷۵۰', '07:50'], ['٧٫٠٥', '07:05'], ['٢٥:٠٠', null], ['  ', '']]) {
    assert.equal(normalizeTime(typed), time, typed);
  }
});

const state = { settings: { schedule: { assembly: '06:45', start: '07:00', end: '13:30' } }, dailySchedules: {} };
const schedule = scheduleFor(state, '2026-12-10');

test('a time typed into a row without a record gives the status that the time implies', () => {
  const cases = [
    // field, typed, status, lateMinutes, the time stored
    ['arrival', '06:40', 'present', 0, '06:40'],
    ['arrival', '06:45', 'present', 0, '06:45'],
    ['arrival', '07:50', 'late', 65, '07:50'],
    ['arrival', '٠٧:٥٠', 'late', 65, '07:50'],
    ['departure', '13:30', 'present', 0, '13:30'],
  ];
  for (const [field, typed, status, late, time] of cases) {
    const record = entryRecord(undefined, 'e1', '2026-12-10', field, typed, schedule);
    assert.equal(record.status, status, typed);
    assert.equal(record.lateMinutes, late, typed);
    assert.equal(record[field], time, typed);
    assert.deepEqual([record.employeeId, record.date, record.source], ['e1', '2026-12-10', 'manual']);
  }
});

test('an empty row stores nothing for an empty time or a note, and refuses an unreadable time', () => {
  for (const [field, typed] of [['arrival', ''], ['departure', '   '], ['note', 'في دورة'], ['status', '']]) {
    assert.equal(entryRecord(undefined, 'e1', '2026-12-10', field, typed, schedule), null, field + ':' + typed);
  }
  assert.throws(() => entryRecord(undefined, 'e1', '2026-12-10', 'arrival', '7:5x', schedule), /بالساعة والدقيقة/);
});

test('a time typed into a row with a record edits that record as before', () => {
  const absent = { ...newRecord('e1', '2026-12-10', 'absent') };
  assert.equal(entryRecord(absent, 'e1', '2026-12-10', 'arrival', '07:50', schedule).arrival, undefined);
  const late = entryRecord(newRecord('e1', '2026-12-10', 'late'), 'e1', '2026-12-10', 'arrival', '06:30', schedule);
  assert.deepEqual([late.status, late.lateMinutes], ['present', 0]);
  const permission = entryRecord(newRecord('e1', '2026-12-10', 'permission'), 'e1', '2026-12-10', 'arrival', '07:50', schedule);
  assert.deepEqual([permission.status, permission.lateMinutes], ['permission', 0]);
});

test('days are read day first as typed, in any digits, or refused', () => {
  for (const [typed, day] of [
    ['11122026', '2026-12-11'],
    ['11/12/2026', '2026-12-11'],
    ['١١/١٢/٢٠٢٦', '2026-12-11'],
    ['۱۱۱۲۲۰۲۶', '2026-12-11'],
    ['1/2/2026', '2026-02-01'],
    ['01-02-2026', '2026-02-01'],
    ['1.2.26', '2026-02-01'],
    ['010226', '2026-02-01'],
    ['2026-12-11', '2026-12-11'],
    ['29/02/2024', '2024-02-29'],
    ['29/02/2026', null],
    ['31/04/2026', null],
    ['12/13/2026', null],
    ['1122026', null],
    ['11/12', null],
    ['', null],
    ['أمس', null],
  ]) assert.equal(parseDay(typed), day, typed);
});

test('a day is spelled out with its own weekday and Arabic month name', () => {
  assert.equal(spelledDay(parseDay('11122026')), 'الجمعة 11 ديسمبر 2026');
  assert.equal(spelledDay('2026-11-26'), 'الخميس 26 نوفمبر 2026');
  assert.equal(spelledDay('2024-02-29'), 'الخميس 29 فبراير 2024');
});

test('a month gives its whole period, and the arrows step across years', () => {
  assert.deepEqual(monthDays('2026-02'), { from: '2026-02-01', to: '2026-02-28' });
  assert.deepEqual(monthDays('2024-02'), { from: '2024-02-01', to: '2024-02-29' });
  assert.deepEqual(monthDays('2026-12'), { from: '2026-12-01', to: '2026-12-31' });
  assert.deepEqual([addMonths('2026-01', -1), addMonths('2026-12', 1), addMonths('2026-05', 0), addMonths('2026-03', -15)],
    ['2025-12', '2027-01', '2026-05', '2024-12']);
});

test('a civil number typed in Arabic-Indic digits is accepted and kept in ASCII digits', () => {
  const employee = employeeFromForm({ id: 'e9', name: ' هدى ', national: '١٠١٢٣٤٥٦٠٠', job: 'معلمة', specialty: '', employeeNumber: '۴۲', active: true });
  assert.deepEqual(employee, { id: 'e9', name: 'هدى', national: '1012345600', job: 'معلمة', employeeNumber: '42' });
  assert.equal(employeeError(employee, []), '');
  assert.match(employeeError(employeeFromForm({ id: 'e9', name: 'هدى', national: '٠٠٠٠٠٠٠٠١٢', job: 'معلمة' }), []), /هويات التدريب/);
  assert.match(employeeError(employeeFromForm({ id: 'e9', name: 'هدى', national: '١٠١٢٣', job: 'معلمة' }), []), /عشرة أرقام/);
  assert.deepEqual(findStaff({ employees: [employee] }, '١٠١٢').map((e) => e.id), ['e9']);
});

test('an imported file may write its identities, days and times in Arabic-Indic digits', () => {
  const people = { ...state, employees: [{ id: 'e1', name: 'هدى', national: '1012345600' }], records: [] };
  const text = 'الهوية,التاريخ,الوقت,الحركة\n١٠١٢٣٤٥٦٠٠,٢٠٢٦-١٢-١٠,٠٧:٥٠,دخول\n۱۰۱۲۳۴۵۶۰۰,۲۰۲۶-۱۲-۱۰,۱۳:۳۰,خروج\n';
  const { records, counts } = importMovements(text, people, { archiveId: 'a1' });
  assert.equal(counts.added, 1);
  assert.deepEqual(records.map((r) => [r.employeeId, r.date, r.arrival, r.departure, r.status, r.lateMinutes]),
    [['e1', '2026-12-10', '07:50', '13:30', 'late', 65]]);
});
