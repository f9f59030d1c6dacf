// Counts with their nouns in Arabic grammar, on the page and in the texts it sends for reports.
import test from 'node:test';
import assert from 'node:assert/strict';
import { counted, nounFor } from '../../src/state/counts.js';
import { idFixNotes } from '../../src/state/model.js';
import { readRestoreFile } from '../../src/state/restore.js';
import { buildReport } from '../../src/reports/index.js';
import { officeState, FROM, TO } from '../reports/office.js';

test('the plural rules of "ar" choose the noun\'s form for every count', () => {
  assert.deepEqual(new Intl.PluralRules('ar').resolvedOptions().pluralCategories.sort(), ['few', 'many', 'one', 'other', 'two', 'zero']);
  const cases = [
    [0, 'record', '0 سجل حضور'],
    [1, 'record', 'سجل حضور واحد'],
    [2, 'record', 'سجلا حضور'],
    [6, 'record', '6 سجلات حضور'],
    [10, 'record', '10 سجلات حضور'],
    [11, 'employee', '11 موظفًا'],
    [99, 'employee', '99 موظفًا'],
    [100, 'employee', '100 موظف'],
    [102, 'day', '102 يوم'],
    [103, 'day', '103 أيام'],
    [111, 'day', '111 يومًا'],
    [1, 'page', 'صفحة واحدة'],
    [2, 'page', 'صفحتان'],
    [5, 'row', '5 صفوف'],
    [12, 'row', '12 صفًا'],
    [512, 'level', '512 مستوًى'],
    [3, 'char', '3 أحرف'],
    [60, 'char', '60 حرفًا'],
    [300, 'char', '300 حرف'],
    [4096, 'pixel', '4096 بكسلًا'],
    [1, 'recordedDay', 'يوم مسجل واحد'],
    [3, 'recordedDay', '3 أيام مسجلة'],
    [11, 'recordedDay', '11 يومًا مسجلًا'],
    [100, 'recordedDay', '100 يوم مسجل'],
  ];
  for (const [n, noun, said] of cases) assert.equal(counted(n, noun), said, `${n} ${noun}`);
  // After a preposition or a verb the dual takes its oblique form; no other form changes.
  assert.equal(counted(2, 'day', { oblique: true }), 'يومين');
  assert.equal(counted(7, 'day', { oblique: true }), '7 أيام');
  assert.equal(counted(2, 'recordedDay', { oblique: true }), 'يومين مسجلين');
  // Shown on the page: the figure made by the caller (left-to-right text), the words beside it.
  assert.deepEqual(counted(6, 'record', { number: (s) => `<${s}>` }), ['<6>', ' سجلات حضور']);
  assert.deepEqual(counted(2, 'record', { number: (s) => `<${s}>` }), ['سجلا حضور']);
  // A figure shown apart from its word (a card's figure above its note).
  assert.deepEqual([0, 1, 2, 3, 11, 100].map((n) => nounFor(n, 'day')), ['يوم', 'يوم', 'يومان', 'أيام', 'يومًا', 'يوم']);
  assert.throws(() => counted(1, 'camel'), /no such noun/);
});

test('the page\'s notes on a load or a restore count their items in Arabic grammar', () => {
  assert.deepEqual(idFixNotes(3, 2), ['أُعطي 3 عناصر بلا معرّف معرّفًا جديدًا.',
    'غُيّر المعرّف المكرر أو الرقمي في عنصرين؛ تبقى سجلات الحضور لأول موظف بالمعرّف.']);
  assert.deepEqual(idFixNotes(1, 11), ['أُعطي عنصر واحد بلا معرّف معرّفًا جديدًا.',
    'غُيّر المعرّف المكرر أو الرقمي في 11 عنصرًا؛ تبقى سجلات الحضور لأول موظف بالمعرّف.']);
  const backup = {
    settings: {}, employees: [{ id: 'e1', name: 'سعاد', national: 1234567890, employeeNumber: 77 }, { id: 'e2', name: 'منى', national: 1234567891 }],
    records: [{ employeeId: 'e2', date: '2026-03-01', status: 'present', arrival: '7:05', departure: '13:30' },
      { employeeId: 'e2', date: '2026-03-02', status: 'present', arrival: '7:10', departure: '9:30' },
      { employeeId: 'e2', date: '2026-03-03', status: 'present', arrival: '6:55' }],
  };
  const { notes, error } = readRestoreFile(JSON.stringify(backup));
  assert.equal(error, undefined);
  assert.ok(notes.includes('حُوّلت 3 قيم رقمية إلى نص (معرّفات وسجلات مدنية وأرقام وظيفية).'), notes.join('\n'));
  assert.ok(notes.some((note) => note.startsWith('كُتب 4 أوقات بالساعة والدقيقة كما تقرؤه شاشة الحضور اليومي: ')), notes.join('\n'));
});

test('the texts sent for reports count days and cases in Arabic grammar', () => {
  const state = officeState();
  const cards = (request) => request.pages.flatMap((p) => p.badges ?? []).map((c) => [c.title, c.value, c.note]);
  const individual = buildReport('individual', state, { employeeId: 'of-2', from: FROM, to: TO }).request;
  assert.deepEqual(cards(individual).filter(([title]) => ['أيام الحضور', 'الغياب', 'الإجازات'].includes(title)),
    [['أيام الحضور', '7', 'من 10 أيام مسجلة'], ['الغياب', '1', 'يوم'], ['الإجازات', '1', 'يوم']]);
  const rankings = buildReport('rankings', state, { from: FROM, to: TO }).request;
  assert.deepEqual([...new Set(rankings.pages[0].groups.flatMap((g) => g.bars.map((b) => b.period)))], ['10 من 10']);
  const daily = buildReport('daily', state, { day: '2026-03-09' }).request;
  assert.deepEqual(cards(daily).slice(1, 3).map(([title, value, note]) => [title, value, note]), [['التأخير', '1', 'حالة'], ['الغياب', '0', 'حالة']]);
});
