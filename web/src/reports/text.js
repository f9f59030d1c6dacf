// Text measures shared by the report builders: characters as the renderer counts them (extended grapheme
// clusters) and a conservative width estimate in the bundled Cairo font, used to plan rows and columns
// before a request is sent. The renderer measures exactly and refuses what does not fit; the estimate only
// keeps the builders from asking for what would be refused.
import { GLYPH_WIDTHS } from './glyphWidths.js';

const segmenter = new Intl.Segmenter('ar', { granularity: 'grapheme' });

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

// The words of `text` that fit in `width` points at `size`, with "…" added when words were left out.
export function fitWords(text, size, width) {
  if (estimateWidth(text, size) <= width) return String(text);
  const list = words(text);
  let kept = '';
  for (const word of list) {
    const candidate = kept === '' ? word : kept + ' ' + word;
    if (estimateWidth(candidate + ' …', size) > width) break;
    kept = candidate;
  }
  return kept === '' ? '…' : kept + ' …';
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
