// The longest names, jobs and notes the page keeps, in characters (extended grapheme clusters, as the
// renderer counts them). One table for every road a text comes in by: typing, import, restore and load.
//
// Where the numbers come from: the identity band of the one-employee reports sets the name and the job on
// one line each, in a third of a portrait page, shrinking them to 4.2 points and clipping what still does
// not fit. Sixty characters of the widest common Arabic words ("محمد", "مشرفة") fill that line at its
// smallest size and are printed whole; longer texts are clipped there. Table columns wrap them (a name of
// real words passes the builders of every kind up to about 720 characters); a single word wider than its
// column (a name typed without its spaces) is broken into pieces where the column wraps, and shortened
// with "…" where the column keeps one line, so that every text within these bounds prints. A note is printed as at most
// three lines of its column and cut with "…"; its bound is the report model's own cut of a free-text table
// cell (300 characters), which keeps a note readable on the screens and in CSV and XLSX files.
// web/test/page/text-bounds.test.js builds and renders every report kind at these bounds.
import { graphemeLength, graphemes } from '../reports/text.js';
import { counted } from './counts.js';

// `it`: the pronoun that refers to the label in the refusal, in its gender ("تقصيره", "تقصيرها").
export const TEXT_BOUNDS = Object.freeze({
  name: Object.freeze({ chars: 60, label: 'اسم الموظف', it: 'ه' }),
  job: Object.freeze({ chars: 60, label: 'المسمى الوظيفي', it: 'ه' }),
  note: Object.freeze({ chars: 300, label: 'الملاحظة', it: 'ها' }),
});

// Why a typed text is refused ('' when it is within its bound).
export function textBoundError(field, text) {
  const bound = TEXT_BOUNDS[field];
  if (typeof text !== 'string' || graphemeLength(text) <= bound.chars) return '';
  return `${bound.label} أطول من ${counted(bound.chars, 'char', { oblique: true })}؛ يُرجى تقصير${bound.it}.`;
}

// What a UTF-16 unit below U+0700 is to the count of characters: JOINS, a nonspacing mark (Unicode's
// "Extend": the combining diacritics and the Arabic vowel and Quranic marks), which never begins a character
// after a letter; ENDS, a control or format character, after which a mark begins a character of its own; 0,
// anything else. One lookup a unit, since every vowelled note of a load passes here.
const JOINS = 1;
const ENDS = 2;
const UNIT_CLASS = (() => {
  const table = new Uint8Array(0x0700);
  const mark = (from, to, kind) => table.fill(kind, from, to + 1);
  mark(0x00, 0x1f, ENDS);
  mark(0x7f, 0x9f, ENDS);
  mark(0xad, 0xad, ENDS);
  mark(0x0600, 0x0605, ENDS);
  mark(0x061c, 0x061c, ENDS);
  mark(0x06dd, 0x06dd, ENDS);
  for (const [from, to] of [[0x0300, 0x036f], [0x0610, 0x061a], [0x064b, 0x065f], [0x0670, 0x0670], [0x06d6, 0x06dc],
    [0x06df, 0x06e4], [0x06e7, 0x06e8], [0x06ea, 0x06ed]]) mark(from, to, JOINS);
  return table;
})();

// Units from U+0700 on after which a mark begins a character of its own (Unicode's grapheme "Control"):
// format characters (the Mongolian vowel separator U+180E among them), line and paragraph separators, the
// unassigned U+FFF0-U+FFF8 that are default ignorable, and surrogates (a character past the BMP is treated as
// one: only counting more is safe). text-bounds.test.js checks every unit of the basic plane against the
// segmenter.
function endsCharacter(c) {
  return c === 0x180e || (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) ||
    (c >= 0xd800 && c <= 0xdfff) || c === 0xfeff || (c >= 0xfff0 && c <= 0xfffb);
}

// At least as many as the characters of `text`, found without segmenting it: its code points less the marks
// that join a letter before them (vowelled Arabic spends about two UTF-16 units a letter and counts one
// character a letter here as there). A mark is left in the count wherever a character might begin with it.
export function mostCharacters(text) {
  let count = 0;
  let joins = false; // whether a mark at this point joins the character before
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c < 0x0700) {
      const kind = UNIT_CLASS[c];
      if (kind === JOINS && joins) continue;
      count += 1;
      joins = kind !== ENDS;
      continue;
    }
    count += 1;
    joins = !endsCharacter(c);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) i += 1;
    }
  }
  return count;
}

// A text within its field's bound: the text itself, or its first characters. `cut` tells whether it was
// cut, so that the road that took it in can say so. Only a text that may be over its bound is segmented.
export function boundedText(field, text) {
  const limit = TEXT_BOUNDS[field].chars;
  if (text.length <= limit || mostCharacters(text) <= limit) return { text, cut: false };
  const parts = graphemes(text);
  if (parts.length <= limit) return { text, cut: false };
  return { text: parts.slice(0, limit).join(''), cut: true };
}
