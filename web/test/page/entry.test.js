// What a person types into the page: digits of any of the three sets, times into the daily grid (an empty
// row included), days written day first, months, and a new employee's form.
import test from 'node:test';
import assert from 'node:assert/strict';
import { asciiDigits } from '../../src/state/digits.js';
import {
  departureBeforeArrival, entryRecord, newRecord, normalizeTime, parseIntervals, rowEdit, scheduleError, scheduleFor, shownRow,
} from '../../src/state/attendance.js';
import { heldRowNote } from '../../src/screens/attendance.js';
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

test('a minute of one digit is no time on any road that reads one; a bare hour typed on the grid stays a whole hour', () => {
  const schedule = { assembly: '06:45', start: '07:00', end: '13:30' };
  for (const typed of ['7:3', '7.3', '7,3', '13.5', '٧٫٣', '07:3']) {
    assert.equal(normalizeTime(typed), null, typed);
    assert.throws(() => entryRecord(undefined, 'e1', '2026-12-10', 'arrival', typed, schedule), /بالساعة والدقيقة/, `the grid: ${typed}`);
    assert.throws(() => entryRecord(newRecord('e1', '2026-12-10'), 'e1', '2026-12-10', 'departure', typed, schedule), /بالساعة والدقيقة/, typed);
    // (a comma separates intervals, so "7,3-14:00" is refused as two pieces that are no interval)
    assert.throws(() => parseIntervals(`${typed}-14:00`), typed.includes(',') ? /هكذا/ : /وقت غير مفهوم في فترة الاستئذان/, `an interval: ${typed}`);
    // The schedule's forms read a time as the grid does (an unreadable one is left empty) and refuse the empty one.
    assert.equal(scheduleError({ ...schedule, start: normalizeTime(typed) || '' }), 'أوقات الدوام تُكتب بالساعة والدقيقة مثل 07:00.', typed);
    assert.deepEqual(importMovements(`1012345600,2026-12-10,${typed.includes(',') ? `"${typed}"` : typed},in`,
      { settings: { schedule }, dailySchedules: {}, employees: [{ id: 'e1', name: 'سعاد', national: '1012345600' }], records: [] }).records, [], `the import: ${typed}`);
  }
  for (const [typed, time] of [['7', '07:00'], ['13', '13:00'], ['7.30', '07:30'], ['7:05', '07:05'], ['705', '07:05'], ['0705', '07:05']]) {
    assert.equal(normalizeTime(typed), time, typed);
    assert.equal(entryRecord(undefined, 'e1', '2026-12-10', 'arrival', typed, schedule).arrival, time, typed);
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

test('a departure earlier than the arrival is refused; equal, later, or one of the two missing is taken', () => {
  const cases = [
    // arrival, departure, refused
    ['14:00', '13:00', true],
    ['07:00', '06:59', true],
    ['23:59', '00:00', true],
    ['07:00', '07:00', false],
    ['07:00', '07:01', false],
    ['07:50', '13:30', false],
    [undefined, '13:00', false],
    ['14:00', undefined, false],
    [undefined, undefined, false],
    // stored values that are no time (an old or imported file) are not compared
    ['14:00', '1300', false],
    ['', '13:00', false],
  ];
  for (const [arrival, departure, refused] of cases) {
    const record = { ...newRecord('e1', '2026-12-10'), ...(arrival === undefined ? {} : { arrival }), ...(departure === undefined ? {} : { departure }) };
    assert.deepEqual(departureBeforeArrival(record), refused ? { arrival, departure } : null, `${arrival} ${departure}`);
    assert.equal(heldRowNote({ stored: record, typed: null }, 'e1', '2026-12-10', schedule) !== '', refused, `${arrival} ${departure}`);
  }
  assert.equal(departureBeforeArrival(null), null);
});

// The words beneath a held row say which of its typed fields are not stored and what the database holds:
// typed one after the other (arrival first, stored at once; then the departure, held), the other way round,
// over a stored day, and a stored day that disagrees itself (a restored or imported file).
test('the reason beneath a held row names the typed fields not stored and what is stored', () => {
  const t = (time) => '\u2066' + time + '\u2069';
  const edit = (row, field, value) => rowEdit(row, 'e1', '2026-12-10', field, value, schedule);
  // Held as typed: each edit over the row's stored record and what was typed before.
  const typing = (stored, ...edits) => ({ stored, typed: edits.reduce((typed, [field, value]) => edit({ stored, typed }, field, value).typed, null) });
  const lead = `الانصراف ${t('13:00')} قبل الحضور ${t('14:00')} في هذا الصف`;
  const held = `${lead}، فلا يُحفظ ما كُتب فيه حتى يُصحَّح أحد الوقتين.`;
  // Arrival 14:00 typed into an empty row is stored at once, late 14:00 − 06:45 = 435 minutes.
  const arrival = edit({ stored: null, typed: null }, 'arrival', '14:00').put;
  const departure = edit({ stored: null, typed: null }, 'departure', '13:00').put;
  const day = { ...newRecord('e1', '2026-12-10', 'late'), arrival: '07:50', departure: '13:30', lateMinutes: 65 };
  const imported = { ...newRecord('e1', '2026-12-10', 'late'), arrival: '14:00', departure: '13:00', lateMinutes: 435, source: 'import' };
  const cases = [
    ['nothing stored', { stored: null, typed: { arrival: '14:00', departure: '13:00' } },
      `${lead}، فلا يُحفظ شيء منه حتى يُصحَّح أحد الوقتين.`],
    ['the arrival stored, the departure held', typing(arrival, ['departure', '13:00']),
      `${held} لم يُحفظ: الانصراف ${t('13:00')}. المحفوظ: «متأخر»، الحضور ${t('14:00')}، تأخير 435 دقيقة.`],
    // The typed arrival makes the row «متأخر», which the row shows and does not store: the reason names it.
    ['the departure stored, the arrival held', typing(departure, ['arrival', '14:00']),
      `${held} لم يُحفظ: الحضور ${t('14:00')}، الحالة «متأخر». المحفوظ: «حاضر»، الانصراف ${t('13:00')}.`],
    ['a stored day, both times typed over and a note', typing(day, ['arrival', '14:00'], ['departure', '13:00'], ['note', 'سهو']),
      `${held} لم يُحفظ: الحضور ${t('14:00')}، الانصراف ${t('13:00')}، الملاحظة. المحفوظ: «متأخر»، الحضور ${t('07:50')}، الانصراف ${t('13:30')}، تأخير 65 دقيقة.`],
    // A status typed while held is named; the permission's details it brings were not typed.
    ['a status typed', typing(departure, ['arrival', '14:00'], ['status', 'permission']),
      `${held} لم يُحفظ: الحضور ${t('14:00')}، الحالة «استئذان». المحفوظ: «حاضر»، الانصراف ${t('13:00')}.`],
    ['a stored day that disagrees itself', { stored: imported, typed: null },
      `${lead} كما هو محفوظ، فلا يُحفظ تعديل عليه حتى يُصحَّح أحد الوقتين.`],
    ['a stored day that disagrees itself, with a note typed', typing(imported, ['note', 'سهو']),
      `${held} لم يُحفظ: الملاحظة. المحفوظ: «متأخر»، الحضور ${t('14:00')}، الانصراف ${t('13:00')}، تأخير 435 دقيقة.`],
    ['the times agree', { stored: day, typed: null }, ''],
  ];
  for (const [name, row, note] of cases) assert.equal(heldRowNote(row, 'e1', '2026-12-10', schedule), note, name);
});

test('a row of the grid whose departure comes before its arrival stores nothing until its times agree', () => {
  const edit = (row, field, value) => rowEdit(row, 'e1', '2026-12-10', field, value, schedule);
  // An arrival alone is stored as before.
  const first = edit({ stored: null, typed: null }, 'arrival', '14:00');
  assert.deepEqual([first.put.arrival, first.typed, first.remove], ['14:00', null, false]);
  const stored = first.put;
  // A departure before it: held, nothing to store; the row keeps what was typed, the row's other edits with it.
  const refused = edit({ stored, typed: null }, 'departure', '13:00');
  assert.deepEqual(refused, { put: null, remove: false, typed: { departure: '13:00' } });
  const noted = edit({ stored, typed: refused.typed }, 'note', 'خطأ في الكتابة');
  assert.deepEqual([noted.put, noted.typed], [null, { departure: '13:00', note: 'خطأ في الكتابة' }]);
  assert.deepEqual(edit({ stored, typed: noted.typed }, 'departure', '12:00').typed, { note: 'خطأ في الكتابة', departure: '12:00' });
  // Mended: the row is stored with every edit made while it was held.
  const mended = edit({ stored, typed: noted.typed }, 'arrival', '0700');
  assert.equal(mended.typed, null);
  assert.deepEqual([mended.put.arrival, mended.put.departure, mended.put.note, mended.put.status, mended.put.lateMinutes],
    ['07:00', '13:00', 'خطأ في الكتابة', 'late', 15]);
  // A departure equal to the arrival is stored.
  assert.equal(edit({ stored, typed: noted.typed }, 'departure', '14:00').put.departure, '14:00');
  // A status without times mends it too; an emptied status removes the stored record and what was typed.
  const absent = edit({ stored, typed: noted.typed }, 'status', 'absent');
  assert.deepEqual([absent.put.status, absent.put.arrival, absent.put.departure, absent.typed], ['absent', undefined, undefined, null]);
  assert.deepEqual(edit({ stored, typed: noted.typed }, 'status', ''), { put: null, remove: true, typed: null });
  assert.deepEqual(edit({ stored: null, typed: noted.typed }, 'status', ''), { put: null, remove: false, typed: null });
  // An unreadable time is refused as before, whatever the row holds.
  assert.throws(() => edit({ stored, typed: noted.typed }, 'arrival', '7:5x'), /بالساعة والدقيقة/);
});

test('a stored record whose departure comes before its arrival is shown as it is and never rewritten by an edit that keeps it so', () => {
  const imported = Object.freeze({ employeeId: 'e1', date: '2026-12-10', status: 'late', arrival: '14:00', departure: '13:00', lateMinutes: 435, source: 'import' });
  assert.match(heldRowNote({ stored: imported, typed: null }, 'e1', '2026-12-10', schedule), /قبل الحضور/);
  const noted = rowEdit({ stored: imported, typed: null }, 'e1', '2026-12-10', 'note', 'مراجعة', schedule);
  assert.deepEqual([noted.put, noted.typed], [null, { note: 'مراجعة' }]);
  const shown = shownRow({ stored: imported, typed: noted.typed }, 'e1', '2026-12-10', schedule).record;
  assert.deepEqual([shown.note, shown.source, shown.arrival], ['مراجعة', 'manual', '14:00']);
  const mended = rowEdit({ stored: imported, typed: noted.typed }, 'e1', '2026-12-10', 'departure', '14:30', schedule);
  assert.deepEqual([mended.put.arrival, mended.put.departure, mended.put.note], ['14:00', '14:30', 'مراجعة']);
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
