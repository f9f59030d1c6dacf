// «—» chosen in a row's status on the daily grid empties the row: a row that holds a time or a note goes only
// when the person answers the question «نعم» (its default is «لا»), and one that holds a status alone goes at
// once. Driven as a person drives the grid: the status list of a row set to «—» and its change sent.
import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom, textOf } from '../../testing/fake-dom.js';

installFakeDom();
const { mount } = await import('../../src/screens/attendance.js');
const { createStore, replaceState } = await import('../../src/state/store.js');
const { recordKey } = await import('../../src/state/model.js');

const DAY = '2026-12-10'; // a Thursday
// A vowelled name of 60 characters, the longest the staff list keeps.
const NAME = 'عَبْدُ الرَّحْمَنِ بْنُ مُحَمَّدِ بْنِ عَبْدِ اللَّهِ بْنِ سُلَيْمَانَ بْنِ إِبْرَاهِيمَ آلِ مُبَارَكٍ';
const t = (text) => '\u2066' + text + '\u2069';
const lead = `«${NAME}» ليوم الخميس ${t(DAY)}`;

// The grid of DAY over a store holding `record` (or none) for the employee, with `typed` held in its row;
// `answer` is the person's answer to each question. Gives the grid's root and what it asked.
function grid(record, { typed = null, answer = false } = {}) {
  const store = createStore();
  replaceState(store, {
    settings: { school: 'مدرسة', schedule: { start: '07:00', assembly: '06:45', end: '13:30' } },
    dailySchedules: {},
    employees: [{ id: 'e1', name: NAME, national: '1012345600' }],
    records: record ? [{ employeeId: 'e1', date: DAY, ...record }] : [],
  });
  const asked = [];
  const app = {
    store,
    ui: { attendanceDate: DAY, heldRows: new Map(typed ? [[recordKey('e1', DAY), typed]] : []), notices: [] },
    notify() {}, dismiss() {},
    confirm: (question) => { asked.push(question); return answer; },
  };
  const root = document.createElement('div');
  mount(root, app);
  const status = () => root.querySelector('tr [name="status"]');
  const choose = (value) => { const select = status(); select.value = value; select.dispatch('change'); };
  return { store, app, asked, root, status, choose, row: () => textOf(root.querySelector('tbody tr')) };
}

test('«—» asks first where the row holds a time or a note, and removes nothing unless answered «نعم»', () => {
  const cases = [
    // what, the record stored, the fields typed and held, the question
    ['both times', { status: 'late', arrival: '07:30', departure: '13:30', lateMinutes: 45 }, null,
      `حذف تسجيل ${lead} بما في صفه: الحضور ${t('07:30')}، الانصراف ${t('13:30')}؟`],
    ['a departure alone', { status: 'present', departure: '13:30', lateMinutes: 0 }, null,
      `حذف تسجيل ${lead} بما في صفه: الانصراف ${t('13:30')}؟`],
    ['a note on an absence', { status: 'absent', note: 'راجع الإدارة', lateMinutes: 0 }, null,
      `حذف تسجيل ${lead} بما في صفه: الملاحظة؟`],
    ['a permission\'s intervals', { status: 'permission', permission: { type: 'personal', intervals: [{ from: '08:00', to: '09:30' }] } }, null,
      `حذف تسجيل ${lead} بما في صفه: فترات الاستئذان ${t('08:00-09:30')}؟`],
    ['an arrival kept as stored', { status: 'late', arrival: 1330, lateMinutes: 20 }, null,
      `حذف تسجيل ${lead} بما في صفه: الحضور ${t('1330')}؟`],
    ['a held row over a stored departure', { status: 'present', departure: '13:00', lateMinutes: 0 }, { arrival: '14:00' },
      `حذف تسجيل ${lead} بما في صفه: الحضور ${t('14:00')}، الانصراف ${t('13:00')}؟`],
    ['a held row with no record stored', null, { departure: '13:00', arrival: '14:00' },
      `حذف ما كُتب في صف ${lead}: الحضور ${t('14:00')}، الانصراف ${t('13:00')}؟`],
  ];
  for (const [what, record, typed, question] of cases) {
    // Answered «لا» (or Return, or Escape): the record, the typed fields and the row stay as they were.
    const no = grid(record, { typed });
    const before = [no.store.state.records, no.row(), no.status().value];
    assert.notEqual(before[2], '', what);
    no.choose('');
    assert.deepEqual(no.asked, [question], what);
    assert.deepEqual([no.store.state.records, no.row(), no.status().value], before, what);
    assert.equal(no.app.ui.heldRows.size, typed ? 1 : 0, what);
    // Answered «نعم»: the row is emptied, the stored record removed with it.
    const yes = grid(record, { typed, answer: true });
    yes.choose('');
    assert.deepEqual([yes.asked, yes.store.state.records, yes.app.ui.heldRows.size, yes.status().value], [[question], [], 0, ''], what);
  }
});

test('«—» removes a record of a status alone at once, and other statuses are chosen without a question', () => {
  for (const record of [
    { status: 'absent', lateMinutes: 0 },
    { status: 'leave', leaveType: 'sick', lateMinutes: 0 },
    { status: 'late', arrival: '   ', lateMinutes: 0 }, // an arrival of spaces is no time: its box shows empty
    { status: 'permission', permission: { type: 'official', intervals: [] } },
  ]) {
    const g = grid(record);
    g.choose('');
    assert.deepEqual([g.asked, g.store.state.records], [[], []], record.status);
  }
  const g = grid({ status: 'late', arrival: '07:30', departure: '13:30', lateMinutes: 45, note: 'x' });
  g.choose('absent');
  assert.deepEqual([g.asked, g.store.state.records.map((r) => r.status)], [[], ['absent']]);
});
