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

// A text within its field's bound: the text itself, or its first characters. `cut` tells whether it was
// cut, so that the road that took it in can say so.
export function boundedText(field, text) {
  const limit = TEXT_BOUNDS[field].chars;
  // Only a text with more UTF-16 units than the bound can have more characters than it.
  if (text.length <= limit) return { text, cut: false };
  const parts = graphemes(text);
  if (parts.length <= limit) return { text, cut: false };
  return { text: parts.slice(0, limit).join(''), cut: true };
}
