// Text measures shared by the report builders: characters as the renderer counts them (extended grapheme
// clusters) and a conservative width estimate in the bundled Cairo font, used to plan rows and columns
// before a request is sent. The renderer measures exactly and refuses what does not fit; the estimate only
// keeps the builders from asking for what would be refused.
import { GLYPH_WIDTHS } from './glyphWidths.js';

const segmenter = new Intl.Segmenter('ar', { granularity: 'grapheme' });

// The bidirectional format characters (Unicode's Bidi_Control: the Arabic letter mark, the marks, embeddings,
// overrides and isolates), the characters that the renderer keeps out of a file's name. They are invisible: a
// cell of the XLSX or CSV files never holds one (plainText), so that a filter or a formula on what a person
// reads ("09:00") finds the cell.
export const BIDI_CONTROLS = /\p{Bidi_Control}/gu;

// A text without its bidirectional format characters.
export function plainText(text) {
  return String(text).replace(BIDI_CONTROLS, '');
}

export function graphemes(text) {
  return Array.from(segmenter.segment(String(text)), (s) => s.segment);
}

export function graphemeLength(text) {
  let count = 0;
  for (const _ of segmenter.segment(String(text))) count += 1;
  return count;
}

// The first `limit` characters of a text (the whole text when shorter).
export function cutGraphemes(text, limit) {
  const parts = graphemes(text);
  return parts.length <= limit ? String(text) : parts.slice(0, limit).join('');
}

// The measured joined widths run up to about 16 % below the shaped width of real names; this factor keeps
// every estimate at or above the width that the renderer will measure.
const SAFETY = 1.2;
const FALLBACK_EM = 0.62;

function isMark(code) {
  return (code >= 0x0610 && code <= 0x061a) || (code >= 0x064b && code <= 0x065f) || code === 0x0670 ||
    (code >= 0x06d6 && code <= 0x06ed) || code === 0x200c || code === 0x200d ||
    (code >= 0x2066 && code <= 0x2069) || code === 0x200e || code === 0x200f;
}

// Estimated width in points of one line of text at `size` points, never below the shaped width.
export function estimateWidth(text, size) {
  let em = 0;
  for (const ch of String(text)) {
    const code = ch.codePointAt(0);
    if (isMark(code)) continue;
    em += GLYPH_WIDTHS.get(code) ?? FALLBACK_EM;
  }
  return em * size * SAFETY;
}

export function words(text) {
  return String(text).split(/\s+/u).filter((w) => w.length > 0);
}

// Number of lines that the renderer's greedy word wrap gives a text in a column whose usable width is
// `width` points, or Infinity when one word alone is wider than the column (such a cell is refused).
export function estimateLines(text, size, width) {
  const flat = String(text).replace(/\n/g, ' ');
  if (flat.length === 0) return 1;
  if (estimateWidth(flat, size) <= width) return 1;
  const list = words(flat);
  let lines = 0;
  let current = '';
  for (const word of list) {
    if (estimateWidth(word, size) > width) return Infinity;
    const candidate = current === '' ? word : current + ' ' + word;
    if (current !== '' && estimateWidth(candidate, size) > width) {
      lines += 1;
      current = word;
    } else {
      current = candidate;
    }
  }
  if (current !== '') lines += 1;
  return Math.max(1, lines);
}

// The words of `text` that fit in `width` points at `size`, with "…" added when words were left out. When
// not even the first word fits (a name typed without its spaces), its first letters and "…".
export function fitWords(text, size, width) {
  if (estimateWidth(text, size) <= width) return String(text);
  const list = words(text);
  let kept = '';
  for (const word of list) {
    const candidate = kept === '' ? word : kept + ' ' + word;
    if (estimateWidth(candidate + ' …', size) > width) break;
    kept = candidate;
  }
  if (kept !== '') return kept + ' …';
  const letters = graphemes(list[0] ?? '');
  let head = '';
  for (const letter of letters) {
    if (estimateWidth(head + letter + '…', size) > width) break;
    head += letter;
  }
  return head + '…';
}

// Joins the pieces of a broken word: a space, where the renderer may end a line, with a zero-width joiner
// on either side, so that Arabic letters keep their joined forms at the line's end and the next one's start.
const WORD_BREAK = '\u200d \u200d';

// A word wider than `width` points at `size` in as few pieces of equal length as each fit.
function wordPieces(word, size, width) {
  const letters = graphemes(word);
  for (let n = Math.max(2, Math.ceil(estimateWidth(word, size) / width)); n < letters.length; n += 1) {
    const pieces = [];
    for (let i = 0; i < n; i += 1) {
      pieces.push(letters.slice(Math.round((i * letters.length) / n), Math.round(((i + 1) * letters.length) / n)).join(''));
    }
    if (pieces.every((piece) => estimateWidth(piece, size) <= width)) return pieces;
  }
  return letters;
}

// The text for a column that wraps at spaces, `width` points wide at `size`: a word wider than the column (a
// name typed without its spaces) is broken into pieces that fit, since the renderer ends lines only at
// spaces and refuses a word wider than its column. The pieces are of about equal width, so that two of them
// never share a line; other words and spaces stay as they are.
export function breakLongWords(text, size, width) {
  const value = String(text ?? '');
  if (estimateWidth(value, size) <= width) return value;
  return value.split(/(\s+)/u)
    .map((part) => (/^\s*$/u.test(part) || estimateWidth(part, size) <= width ? part : wordPieces(part, size, width).join(WORD_BREAK)))
    .join('');
}

// A long text without break opportunities (a file name) shortened in its middle to fit `width` points.
export function fitMiddle(text, size, width) {
  const parts = graphemes(text);
  if (estimateWidth(text, size) <= width) return String(text);
  let keep = parts.length;
  while (keep > 2) {
    keep -= 1;
    const head = parts.slice(0, Math.ceil(keep / 2)).join('');
    const tail = parts.slice(parts.length - Math.floor(keep / 2)).join('');
    const candidate = head + '…' + tail;
    if (estimateWidth(candidate, size) <= width) return candidate;
  }
  return '…';
}
