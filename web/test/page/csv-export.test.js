import test from 'node:test';
import assert from 'node:assert/strict';
import { csvLines, neutralised } from '../../src/reports/csv.js';

test('every text that a spreadsheet would read as a formula is written inert, other texts unchanged', () => {
  const cases = [
    // [cell text, written as]
    ['=SUM(A1:A2)', "'=SUM(A1:A2)"],
    ['+1', "'+1"],
    ["-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"],
    ['-', "'-"],
    ['-5', "'-5"],
    ['@SUM(1)', "'@SUM(1)"],
    ['\t=1', "'\t=1"],
    ['\r=1', "'\r=1"],
    ['  =HYPERLINK("http://x")', "'  =HYPERLINK(\"http://x\")"],
    ['\u00a0-1+1', "'\u00a0-1+1"],
    ['\n@x', "'\n@x"],
    ['أحمد - معلم', 'أحمد - معلم'],
    ['07:05', '07:05'],
    ['—', '—'],
    ['a=b', 'a=b'],
    ['', ''],
  ];
  for (const [text, written] of cases) assert.equal(neutralised(text), written, JSON.stringify(text));
});

test('numbers stay numeric in the CSV, negative ones included, while texts that look like them are guarded', () => {
  const line = csvLines([[-4, 2.5, 0, '-4', '=1', 'سطر\n=1']]);
  assert.equal(line, `-4,2.5,0,'-4,'=1,"سطر\n=1"\r\n`);
  // A guarded text that needs quotes keeps its apostrophe inside them.
  assert.equal(csvLines([['=1,2']]), `"'=1,2"\r\n`);
});
