import test from 'node:test';
import assert from 'node:assert/strict';
import { TEXT_BOUNDS, boundedText, mostCharacters, textBoundError } from '../../src/state/textBounds.js';
import { employeeError } from '../../src/state/model.js';
import { editRecord, newRecord } from '../../src/state/attendance.js';
import { buildReport, nativeDocumentBody } from '../../src/reports/index.js';
import { graphemeLength } from '../../src/reports/text.js';
import { BUSY_DAY, MONTH_FROM, MONTH_TO, schoolState } from '../reports/fixtures.js';
import { pdfText, renderRequest, workerMissing } from '../reports/worker.js';

// A text of real words, `chars` characters long.
function wordsOf(chars, word = 'عبدالرحمن') {
  let text = '';
  while (graphemeLength(text) < chars) text += (text ? ' ' : '') + word;
  return [...text].slice(0, chars).join('');
}

const employee = (fields) => ({ id: 'e9', name: 'أحمد', national: '1234567890', job: 'معلم', ...fields });
const schedule = { start: '07:00', assembly: '06:45', end: '13:30' };

// The message a typed note is refused with, or '' when the record takes it.
function noteError(text) {
  try {
    assert.equal(editRecord(newRecord('e9', '2025-03-01'), 'note', text, schedule).note, text);
    return '';
  } catch (error) {
    if (error instanceof assert.AssertionError) throw error;
    return error.message;
  }
}

test('typing keeps names, jobs and notes within their bounds, counted in characters', () => {
  const { name, job, note } = TEXT_BOUNDS;
  const marked = 'مُ'.repeat(name.chars); // a letter with its mark is one character
  const cases = [
    [() => employeeError(employee({ name: wordsOf(name.chars) }), []), ''],
    [() => employeeError(employee({ name: marked }), []), ''],
    [() => employeeError(employee({ name: wordsOf(name.chars + 1) }), []), 'اسم الموظف أطول من 60 حرفًا؛ يُرجى تقصيره.'],
    [() => employeeError(employee({ job: wordsOf(job.chars) }), []), ''],
    [() => employeeError(employee({ job: wordsOf(job.chars + 1) }), []), 'المسمى الوظيفي أطول من 60 حرفًا؛ يُرجى تقصيره.'],
    [() => noteError(wordsOf(note.chars)), ''],
    [() => noteError('x'.repeat(100000)), 'الملاحظة أطول من 300 حرف؛ يُرجى تقصيرها.'],
  ];
  for (const [run, expected] of cases) assert.equal(run(), expected);
});

test('a text past its bound is cut to exactly the bound, never inside a character', () => {
  for (const field of Object.keys(TEXT_BOUNDS)) {
    const limit = TEXT_BOUNDS[field].chars;
    assert.deepEqual(boundedText(field, 'نص قصير'), { text: 'نص قصير', cut: false });
    const marked = boundedText(field, 'مُ'.repeat(limit + 5));
    assert.equal(marked.cut, true);
    assert.equal(marked.text, 'مُ'.repeat(limit));
    assert.equal(textBoundError(field, marked.text), '');
    assert.equal(boundedText(field, '👩‍👩‍👧'.repeat(limit)).cut, false, 'a long emoji sequence is one character');
  }
});

// A text of one unbroken word, `chars` letters long: a name typed without its spaces.
function unbrokenOf(chars, word) {
  return [...word.repeat(Math.ceil(chars / [...word].length))].slice(0, chars).join('');
}

// The fixture school with its first employee's name, job and notes at their bounds, of real words or of one
// unbroken word each, and every report kind.
function atBounds(unbroken = false) {
  const text = unbroken ? unbrokenOf : wordsOf;
  const state = schoolState();
  state.employees[0] = { ...state.employees[0], name: text(TEXT_BOUNDS.name.chars, 'محمد'), job: text(TEXT_BOUNDS.job.chars, 'مشرفة') };
  for (const r of state.records) if (r.employeeId === state.employees[0].id) r.note = text(TEXT_BOUNDS.note.chars, 'اجتماع');
  const id = state.employees[0].id;
  const period = { from: MONTH_FROM, to: MONTH_TO };
  const kinds = [
    ['daily', { day: BUSY_DAY }], ['daily-summary', { day: BUSY_DAY }], ['daily-combined', { day: BUSY_DAY }],
    ['individual', { employeeId: id, ...period }], ['employee-events', { employeeId: id, ...period }],
    ['monthly', period], ['permission-monthly', period], ['absence-matrix', period], ['late', period],
    ['remote-leave', period], ['rankings', period], ['analytics', { ...period, unit: 'count' }],
    ['search', { query: 'عبد', employeeIds: [id] }],
  ];
  return { state, kinds };
}

// The load reads every note: one that cannot be over its bound is never segmented. The count that decides it
// is never below the characters (else a text past its bound would go uncut), and counts a vowelled letter once.
test('the count that spares a note its segmentation is never below its characters, and counts a vowelled letter once', () => {
  const texts = [
    'مُحَمَّدٌ', 'a\u0301\u0302', 'e\u0301', '\u064e', '\n\u064e', 'ب\n\u064e\u0651', '\u200f\u064e', 'ب\u200d\u064e',
    '\u0600\u064e', '\u00ad\u0301', '👍🏽', '🇸🇦', 'x\ud800\u064e', '\udc00\u064e', 'ﷺ\u0670', 'ب\u06dd\u06d6',
  ];
  for (const text of texts) assert.ok(mostCharacters(text) >= graphemeLength(text), JSON.stringify(text));
  const vowelled = 'وَصَلَ المُعَلِّمُ مُتَأَخِّرًا بِسَبَبِ الزِّحَامِ ثُمَّ أَكْمَلَ حِصَصَهُ '.repeat(6);
  assert.deepEqual([vowelled.length, mostCharacters(vowelled), graphemeLength(vowelled)], [456, 258, 258]);
  assert.deepEqual(boundedText('note', vowelled), { text: vowelled, cut: false });
  const over = vowelled.repeat(2); // 516 characters
  assert.equal(graphemeLength(boundedText('note', over).text), TEXT_BOUNDS.note.chars);
});

// Whatever unit of the basic plane a mark follows (a control, a format character, an unassigned one, half of
// a surrogate pair), the count is never below the characters: a note of 200 × (U+180E + fatha) is 400
// characters and is cut to its 300.
test('the count is never below the characters for every unit of the basic plane followed by a combining mark', () => {
  const marks = ['\u064e', '\u0301', '\u0670', '\u06ed', '\u0651\u064e'];
  const low = [];
  for (let unit = 0; unit <= 0xffff; unit += 1) {
    const c = String.fromCharCode(unit);
    for (const mark of marks) {
      for (const text of [c + mark, ('ب' + c + mark).repeat(2)]) {
        const count = mostCharacters(text);
        // No text has more characters than UTF-16 units: only a count below them needs the segmenter.
        if (count < text.length && count < graphemeLength(text)) low.push(unit.toString(16) + ' ' + JSON.stringify(text));
      }
    }
  }
  assert.deepEqual(low.slice(0, 10), []);
  const note = '\u180e\u064e'.repeat(200);
  assert.equal(graphemeLength(note), 400);
  assert.deepEqual([boundedText('note', note).cut, graphemeLength(boundedText('note', note).text)], [true, TEXT_BOUNDS.note.chars]);
});

test('every report kind builds with a name, a job and notes at their bounds, of words or one unbroken word', () => {
  for (const unbroken of [false, true]) {
    const { state, kinds } = atBounds(unbroken);
    for (const [kind, choice] of kinds) assert.doesNotThrow(() => buildReport(kind, state, choice), `${kind} ${unbroken}`);
  }
});

test('the analytics page\'s companion table keeps a name whole while its line holds it, else its first words and "…"', () => {
  const { state } = atBounds();
  const long = state.employees[0].name;
  const short = state.employees[1].name;
  const built = buildReport('analytics', state, { from: MONTH_FROM, to: MONTH_TO, unit: 'count', employeeIds: [state.employees[0].id, state.employees[1].id] });
  const [page] = built.request.pages;
  assert.equal(page.rows.length, 2, 'the page has its companion table');
  const [fitted, whole] = page.rows.map((row) => row[0]);
  assert.equal(whole, short);
  assert.ok(fitted.endsWith(' …') && long.startsWith(fitted.slice(0, -1)), `cut after a whole word: ${fitted}`);
  assert.equal(page.analyticsBars[0].name, long, 'the chart gets the whole name');
  assert.equal(built.tables[0].rows[0][0], long, 'the spreadsheet keeps the whole name');
});

test('the real PDF worker prints every report kind with a name, a job and notes at their bounds',
  { skip: workerMissing, concurrency: 3 }, async (t) => {
    for (const unbroken of [false, true]) {
      const { state, kinds } = atBounds(unbroken);
      for (const [kind, choice] of kinds) {
        await t.test(`${kind}${unbroken ? ', each text one unbroken word' : ''}`, async () => {
          const { request } = buildReport(kind, state, choice);
          const result = await renderRequest(nativeDocumentBody(request, `bounds-${kind}`));
          assert.ok(result.ok, `${kind}: ${result.stderr}`);
          if (kind === 'individual' && !unbroken) assert.ok((await pdfText(result.pdf)).includes('محمد محمد'), 'the long name is in the PDF');
        });
      }
    }
  });
