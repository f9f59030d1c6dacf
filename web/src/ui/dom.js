// Small DOM helpers. Text always goes in as text nodes (never as HTML), so names and notes from files or
// backups cannot add markup to the page.

export function h(tag, props = {}, ...children) {
  const el = document.createElement(tag);
  for (const [key, value] of Object.entries(props || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key === 'class') el.className = value;
    else if (key === 'dataset') Object.assign(el.dataset, value);
    else if (key.startsWith('on') && typeof value === 'function') el.addEventListener(key.slice(2), value);
    else if (key === 'value') el.value = value;
    else if (key === 'checked') el.checked = Boolean(value);
    else if (value === true) el.setAttribute(key, '');
    else el.setAttribute(key, String(value));
  }
  append(el, children);
  return el;
}

// Appends children as h() does: arrays flattened, null, undefined and false skipped.
export function add(el, ...children) {
  append(el, children);
  return el;
}

function append(el, children) {
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false) continue;
    el.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
}

export function clear(el) {
  while (el.firstChild) el.removeChild(el.firstChild);
  return el;
}

// Replaces an element's children; arrays are flattened and null, undefined and false are skipped.
export function fill(el, ...children) {
  clear(el);
  append(el, children);
  return el;
}

// Text that reads left to right inside Arabic text (times, dates, numbers, ids).
export function ltr(text) {
  return h('bdi', { dir: 'ltr' }, text);
}

// A name, a job or a note in a table cell, of whatever length it was stored with: it wraps onto two lines
// at most and is cut with "…" after them (release-styles.css), so that no other column is pushed away; the
// whole text is its tooltip.
export function longText(text) {
  return h('span', { class: 'long-text', title: text }, text);
}

// A file name or a folder path as it is typed: read left to right as a whole, inside Arabic sentences too
// (the extension at its end, a path's leading "/" at its start), its Arabic words and its other parts
// (dates, times, the extension) each kept apart, so that the digits after an Arabic title are not taken
// into the title's right-to-left order. It breaks across lines inside its own box (release-styles.css).
const ARABIC = '\\u0600-\\u06ff\\u0750-\\u077f\\ufb50-\\ufdff\\ufe70-\\ufeff';
const FILE_NAME_RUNS = new RegExp(`[${ARABIC}][${ARABIC}\\s]*|[^${ARABIC}]+`, 'gu');
const ARABIC_START = new RegExp(`^[${ARABIC}]`, 'u');

export function fileName(name) {
  const runs = String(name).match(FILE_NAME_RUNS) || [];
  return h('bdi', { class: 'file-name', dir: 'ltr' }, runs.map((run) => h('bdi', { dir: ARABIC_START.test(run) ? 'rtl' : 'ltr' }, run)));
}

// A text made by the page's pure modules, where a file name or a path stands between the isolate marks
// U+2066 and U+2069 (ui/openings.js): the marked parts as fileName() shows them, the rest as text.
const MARKED = /\u2066([^\u2066\u2069]*)\u2069/u;

export function richText(text) {
  const parts = String(text).split(MARKED); // the marked parts at the odd places
  return parts.map((part, i) => (i % 2 ? fileName(part) : part)).filter((part) => part !== '');
}

export function field(label, input, hint) {
  return h('label', { class: 'field' }, h('span', { class: 'field-label' }, label), input, hint ? h('small', { class: 'hint' }, hint) : null);
}

export function select(options, value, props = {}) {
  const el = h('select', props, options.map(([v, text]) => h('option', { value: v }, text)));
  el.value = value;
  return el;
}

// Reads a chosen file as bytes.
export function readFileBytes(file) {
  return file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

// Scrolls the window the least needed to bring an answer the page just showed into view, with a little room
// from the window's edge (nothing when it is in view with that room already, or there is none). An answer taller than the
// window shows its top.
const REVEAL_ROOM = 16; // px

export function reveal(el) {
  if (!el || typeof el.getBoundingClientRect !== 'function') return;
  const box = el.getBoundingClientRect();
  if (box.top >= 0 && box.bottom + REVEAL_ROOM <= window.innerHeight) return;
  const below = box.bottom + REVEAL_ROOM - window.innerHeight;
  const dy = box.top < 0 ? box.top - REVEAL_ROOM : Math.min(below, box.top - REVEAL_ROOM);
  window.scrollBy(0, dy);
}
