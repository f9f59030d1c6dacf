// A held row of the daily grid and the store beneath it: the row keeps only what was typed into it, and
// what it shows, says and stores is laid over the day as the store holds it by then, whatever changed the
// day meanwhile (an import, a month purge, a staff removal, a new schedule, «تحضير الجميع»).
import test from 'node:test';
import assert from 'node:assert/strict';
import { rowEdit, scheduleFor, shownRow } from '../../src/state/attendance.js';
import { recordKey } from '../../src/state/model.js';
import {
  createStore, monthRecordKeys, putDaySchedule, putEmployee, putRecords, recordOf, removeEmployee, replaceState,
} from '../../src/state/store.js';
import { applyImport } from '../../src/screens/import.js';
import { gridCounters, heldRowNote, lateShown, markAllRecords } from '../../src/screens/attendance.js';
import { buildReport } from '../../src/reports/index.js';

const day = '2026-12-10';
const huda = { id: 'e1', name: 'هدى', national: '1000000005', job: 'معلمة' };
const t = (time) => '\u2066' + time + '\u2069';

function office() {
  const store = createStore();
  replaceState(store, {
    settings: { school: 'مدرسة', schedule: { assembly: '06:45', start: '07:00', end: '13:30' } },
    dailySchedules: {}, employees: [huda], records: [], sourceArchives: [],
  });
  return store;
}

// A file of movements imported whole; gives the id its times are marked with.
function imported(store, lines) {
  return applyImport(store, lines.map((l) => `1000000005,${day},${l}`).join('\n') + '\n', 'movements.csv').archive.id;
}

// The grid's row of هدى on the day, as the screen keeps it: the fields typed and not stored, let go once the
// row is no longer held; each edit through rowEdit over the row as the store holds it now.
function gridRow(store) {
  let typed = null;
  const schedule = () => scheduleFor(store.state, day);
  const row = () => {
    typed = shownRow({ stored: recordOf(store, 'e1', day), typed }, 'e1', day, schedule()).typed;
    return { stored: recordOf(store, 'e1', day), typed };
  };
  return {
    type(...edits) {
      for (const [field, value] of edits) {
        const outcome = rowEdit(row(), 'e1', day, field, value, schedule());
        typed = outcome.typed;
        if (outcome.put || outcome.remove) putRecords(store, outcome.put ? [outcome.put] : [], outcome.remove ? [recordKey('e1', day)] : []);
      }
    },
    held: () => row().typed !== null,
    reason: () => heldRowNote(row(), 'e1', day, schedule()),
    shown: () => shownRow(row(), 'e1', day, schedule()).record,
  };
}

const purge = (store) => putRecords(store, [], monthRecordKeys(store, day.slice(0, 7)));
const fields = (r) => r && Object.fromEntries(['status', 'arrival', 'departure', 'lateMinutes', 'note', 'fileTimes'].filter((k) => r[k] !== undefined).map((k) => [k, r[k]]));
const lead = (departure, arrival) => `الانصراف ${t(departure)} قبل الحضور ${t(arrival)} في هذا الصف`;
const held = (departure, arrival, rest) => `${lead(departure, arrival)}، فلا يُحفظ ما كُتب فيه حتى يُصحَّح أحد الوقتين. ${rest}`;

test('a held row keeps what was typed alone and lays it over the day as the store holds it when shown and mended', async (t2) => {
  // name; the day before the row is held; what is typed (the row held); the change made beneath it; the row
  // after it: held, its reason ('' for none) and the note it shows; the mend; the record stored after the
  // mend, given the ids of the files imported before the row was held and beneath it.
  const typedDay = (row) => row.type(['arrival', '07:50'], ['departure', '13:30'], ['note', 'في دورة']);
  const cases = [
    ['a corrected file imported: the row no longer held, the mend stores over the file\'s times',
      (store) => imported(store, ['07:20,in']), [['departure', '07:00']],
      (store) => imported(store, ['06:40,in', '13:30,out']),
      [false, '', undefined], ['departure', '13:35'],
      (first, second) => ({ status: 'present', arrival: '06:40', departure: '13:35', lateMinutes: 0, fileTimes: { arrival: second } })],
    ['a file imported with a later arrival: still held, over the file\'s arrival',
      (store) => imported(store, ['07:20,in']), [['departure', '07:00']],
      (store) => imported(store, ['07:10,in', '13:30,out']),
      [true, held('07:00', '07:10', `لم يُحفظ: الانصراف ${t('07:00')}. المحفوظ: «متأخر»، الحضور ${t('07:10')}، الانصراف ${t('13:30')}، تأخير 25 دقيقة.`), undefined],
      ['departure', '13:30'],
      (first, second) => ({ status: 'late', arrival: '07:10', departure: '13:30', lateMinutes: 25, fileTimes: { arrival: second } })],
    ['the month purged: a row without a record, the purged note never stored again',
      (store, row) => typedDay(row), [['arrival', '14:00'], ['departure', '13:00']], purge,
      [true, `${lead('13:00', '14:00')}، فلا يُحفظ شيء منه حتى يُصحَّح أحد الوقتين.`, undefined], ['arrival', '07:00'],
      () => ({ status: 'late', arrival: '07:00', departure: '13:00', lateMinutes: 15 })],
    // Typed while held, the note comes before the times in the order typed: laid once they make the record.
    ['the month purged under a note typed before the times: the note shown and stored with the mend',
      (store) => imported(store, ['07:20,in']), [['departure', '07:00'], ['note', 'سهو'], ['arrival', '14:00'], ['departure', '13:00']], purge,
      [true, `${lead('13:00', '14:00')}، فلا يُحفظ شيء منه حتى يُصحَّح أحد الوقتين.`, 'سهو'], ['arrival', '07:00'],
      () => ({ status: 'late', arrival: '07:00', departure: '13:00', lateMinutes: 15, note: 'سهو' })],
    ['the month purged under one typed time: nothing left to hold, the next time typed stored alone',
      (store, row) => typedDay(row), [['departure', '07:00']], purge,
      [false, '', undefined], ['arrival', '06:30'],
      () => ({ status: 'present', arrival: '06:30', lateMinutes: 0 })],
    ['the month purged, then «تحضير الجميع»: held over the record it added',
      (store, row) => typedDay(row), [['arrival', '14:00'], ['departure', '13:00']],
      (store) => { purge(store); putRecords(store, markAllRecords(store, day)); },
      [true, held('13:00', '14:00', `لم يُحفظ: الحضور ${t('14:00')}، الانصراف ${t('13:00')}، الحالة «متأخر». المحفوظ: «حاضر» بلا وقت.`), undefined],
      ['arrival', '07:00'],
      () => ({ status: 'late', arrival: '07:00', departure: '13:00', lateMinutes: 15 })],
    ['the employee removed with her records and added again: a row without a record',
      (store, row) => typedDay(row), [['arrival', '14:00'], ['departure', '13:00']],
      (store) => { removeEmployee(store, 'e1'); putEmployee(store, huda); },
      [true, `${lead('13:00', '14:00')}، فلا يُحفظ شيء منه حتى يُصحَّح أحد الوقتين.`, undefined], ['arrival', '07:00'],
      () => ({ status: 'late', arrival: '07:00', departure: '13:00', lateMinutes: 15 })],
    ['a new schedule for the day: the stored arrival on time, the mend stores it so',
      (store) => imported(store, ['07:20,in']), [['departure', '07:00']],
      (store) => putDaySchedule(store, day, { assembly: '07:30', start: '07:45', end: '14:00' }),
      [true, held('07:00', '07:20', `لم يُحفظ: الانصراف ${t('07:00')}. المحفوظ: «حاضر»، الحضور ${t('07:20')}.`), undefined], ['departure', '13:30'],
      (first) => ({ status: 'present', arrival: '07:20', departure: '13:30', lateMinutes: 0, fileTimes: { arrival: first } })],
    ['a second edit of the held row: a time typed again replaces the first, the note stays',
      (store) => imported(store, ['07:20,in']), [['departure', '07:00'], ['note', 'سهو'], ['departure', '06:50']], () => {},
      [true, held('06:50', '07:20', `لم يُحفظ: الانصراف ${t('06:50')}، الملاحظة. المحفوظ: «متأخر»، الحضور ${t('07:20')}، تأخير 35 دقيقة.`), 'سهو'],
      ['arrival', '06:30'],
      () => ({ status: 'present', arrival: '06:30', departure: '06:50', lateMinutes: 0, note: 'سهو' })],
  ];
  for (const [name, before, typing, change, [heldAfter, reasonAfter, noteAfter], mend, stored] of cases) {
    await t2.test(name, () => {
      const store = office();
      const row = gridRow(store);
      const first = before(store, row);
      const beforeHeld = recordOf(store, 'e1', day);
      row.type(...typing);
      assert.equal(row.held(), true, 'held once typed');
      assert.equal(recordOf(store, 'e1', day), beforeHeld, 'nothing of the held row stored');
      const second = change(store);
      assert.deepEqual([row.held(), row.reason(), row.shown()?.note], [heldAfter, reasonAfter, noteAfter], 'the row after the change beneath it');
      if (!heldAfter) assert.deepEqual(row.shown(), recordOf(store, 'e1', day), 'a row no longer held shows what is stored');
      row.type(mend);
      assert.equal(row.held(), false, 'mended');
      assert.deepEqual(fields(recordOf(store, 'e1', day)), stored(first, second));
    });
  }
});

// The counter line above the grid counts the records of the rows it shows by the daily report's definitions:
// a record kept of someone no longer on the staff list is no row and counts nowhere.
test('the day\'s counters count the rows shown, and «بلا تسجيل» the rows shown without a record', () => {
  const store = createStore();
  const record = (employeeId, status, more = {}) => ({ employeeId, date: day, status, lateMinutes: 0, source: 'manual', ...more });
  replaceState(store, {
    settings: { school: 'مدرسة', schedule: { assembly: '06:45', start: '07:00', end: '13:30' } },
    dailySchedules: {},
    employees: [
      { id: 'a', name: 'أمل', national: '1000000001' },
      { id: 'b', name: 'بشرى', national: '1000000002' },
      { id: 'c', name: 'جود', national: '1000000003', active: false },
      { id: 'd', name: 'دانة', national: '1000000004', active: false },
      { id: 'e', name: 'هند', national: '1000000006' },
    ],
    records: [
      record('a', 'late', { arrival: '07:05', lateMinutes: 20 }),
      record('c', 'present', { arrival: '06:40' }), // a former employee with a record that day: shown
      record('gone', 'absent'), // of no one on the staff list (kept by a restore or a load)
      record('gone-2', 'permission', { permission: { type: 'personal', intervals: [{ from: '09:00', to: '10:00' }] } }),
    ],
    sourceArchives: [],
  });
  const counters = gridCounters(store, day);
  assert.deepEqual(counters, [['الحضور', 2], ['التأخير', 1], ['الغياب', 0], ['الاستئذان', 0], ['الإجازات', 0],
    ['الحضور عن بُعد', 0], ['بلا تسجيل', 2]]);
  // The day's staff summary prints the same figures on its six cards.
  const cards = buildReport('daily-summary', store.state, { day }).request.pages.flatMap((p) => p.badges ?? []);
  assert.deepEqual(cards.map((c) => [c.title, Number(c.value)]), counters.slice(0, 6));
});

// The late cell of a row says what the counter line counts: minutes (or "—" where unknown) for a late day,
// and for a record stored «متأخر» that is no late day under the day's schedule as the load kept it (the
// assembly after the start) "0" with why. An arrival the row shows but that is no time is said to be one.
test('a row\'s late cell agrees with the counter line, a stored «متأخر» that is no late day saying why', () => {
  const kept = { assembly: '07:15', start: '07:00', end: '13:30' };
  const store = createStore();
  const staff = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'];
  const record = (employeeId, status, more = {}) => ({ employeeId, date: day, status, lateMinutes: 0, source: 'manual', ...more });
  const unknown = 'سُجّل متأخرًا دون وقت حضور، فدقائق التأخير غير معروفة؛ اكتب وقت الحضور لتُحسب.';
  const unreadable = 'سُجّل متأخرًا ووقت حضوره المحفوظ لا يُقرأ، فدقائق التأخير غير معروفة؛ صحّح وقت الحضور لتُحسب.';
  // record; the cell's text, whether it is a late day, its title.
  const cases = [
    [record('a', 'late', { arrival: '06:50', lateMinutes: 5 }),
      ['0', false, `سُجّل «متأخر» والحضور ${t('06:50')} لا يتأخر عن الطابور ${t('07:15')}، فلا يُعدّ يوم تأخير.`]],
    [record('b', 'late', { arrival: '07:30', lateMinutes: 15 }), ['15', true, '']],
    [record('c', 'late'), ['—', true, unknown]],
    [record('d', 'late', { arrival: '7:5' }), ['—', true, unreadable]],
    [record('e', 'late', { arrival: '25:00' }), ['—', true, unreadable]],
    [record('f', 'present', { arrival: '07:20' }), ['5', true, '']],
    [record('g', 'present', { arrival: '07:00' }), ['', false, '']],
    // An arrival of spaces shows an empty box: no arrival was written.
    [record('h', 'late', { arrival: '   ' }), ['—', true, unknown]],
    // A list is no time, even one that would read as 07:20 once made a text: it counts no lateness.
    [record('i', 'present', { arrival: ['07:20'] }), ['', false, '']],
  ];
  replaceState(store, {
    settings: { school: 'مدرسة', schedule: kept }, dailySchedules: {},
    employees: staff.map((id, i) => ({ id, name: 'موظفة ' + id, national: String(1000000010 + i) })),
    records: cases.map(([r]) => r), sourceArchives: [],
  });
  const cells = cases.map(([r]) => lateShown(recordOf(store, r.employeeId, day), scheduleFor(store.state, day)));
  assert.deepEqual(cells.map((c) => [c.text, c.late, c.title]), cases.map(([, cell]) => cell));
  const counted = Object.fromEntries(gridCounters(store, day));
  assert.equal(counted['التأخير'], cells.filter((c) => c.late).length, 'the line counts the rows whose cell says late');
  // A kept schedule whose assembly is no time makes no day late; a stored «متأخر» says so.
  assert.deepEqual(lateShown(cases[0][0], { ...kept, assembly: '7:5' }),
    { text: '0', late: false, title: 'سُجّل «متأخر» ووقت الطابور في جدول هذا اليوم لا يُقرأ، فلا يُعدّ يوم تأخير.' });
});
