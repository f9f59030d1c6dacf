// Reading a backup file for a restore, before anything changes: the file either becomes a state that the
// native side's whole save takes and the page can show, or is refused with a reason the person can act on.
//
// The file is refused only where it is not a state of this application at all, or one the native side could
// not store: a database file (a copy of the database is put back by hand), nesting deeper than its reader
// takes (counted on the text, before it is parsed), a text that is not JSON, a value that is not a state
// object, a section of the wrong kind, more items than the native store takes, and last a state text too
// large or holding texts that are not valid Unicode. Everything else is the page's one intake (intake.js
// takeInState), the same that the paged load runs: what it mends, leaves out or keeps as stored, the restore
// mends, leaves out or keeps alike, and its notes come before the question. So a copy the application wrote
// of a state it loaded is always restored, as that state.

import { stateShapeError } from './model.js';
import { takeInState } from './intake.js';
import { utf8Length } from './patch.js';
import { counted } from './counts.js';

// The native JSON reader refuses containers nested deeper than this (the whole state object is level 1).
export const NESTING_LIMIT = 512;
// The native whole save refuses a state text of more bytes (UTF-8) or more items than these.
export const STATE_BYTE_LIMIT = 69999999;
export const EMPLOYEE_LIMIT = 50000;
export const RECORD_LIMIT = 1000000;

// The deepest nesting of arrays and objects in a JSON text, counted as the native reader counts it
// (brackets inside texts do not count); stops counting once past `limit`.
export function nestingDepth(text, limit = Infinity) {
  let depth = 0;
  let deepest = 0;
  let inText = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (inText) {
      if (c === 0x5c) i += 1; // backslash: the next character is escaped
      else if (c === 0x22) inText = false;
    } else if (c === 0x22) {
      inText = true;
    } else if (c === 0x5b || c === 0x7b) {
      depth += 1;
      if (depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if (c === 0x5d || c === 0x7d) {
      depth -= 1;
    }
  }
  return deepest;
}

// The first 16 bytes of every SQLite database file, the database's own copies included, as they stand at the
// start of the file's text. A copy is told by this content whatever its name; its bytes could otherwise be
// refused for a nesting that they only seem to have.
export const SQLITE_HEADER = 'SQLite format 3\u0000';
export const DATABASE_COPY = 'الملف قاعدة بيانات SQLite، مثل النسخ التي يأخذها «نسخ احتياطي الآن»، والاستعادة من هنا لا تأخذ إلا نسخة JSON ' +
  'يحفظها زر «حفظ نسخة JSON»؛ لم يتغير شيء. تُعاد نسخة قاعدة البيانات باليد والتطبيق مغلق، كما يشرح ملف README للتطبيق.';

// A lone UTF-16 surrogate in a text: JSON.stringify writes it as a \udxxx escape (a pair it writes as the
// character itself), and the native reader refuses such an escape. The escape counts only where it is not
// itself behind an escaped backslash.
const LONE_SURROGATE_ESCAPE = /(?:^|[^\\])(?:\\\\)*\\ud[89a-f]/;

// Reads a backup file's text. Returns {error} (an Arabic reason; nothing was changed) or {state, notes}:
// the state to save whole, with what was converted listed in Arabic sentences.
export function readRestoreFile(text) {
  if (text.startsWith(SQLITE_HEADER)) return { error: DATABASE_COPY };
  if (nestingDepth(text, NESTING_LIMIT) > NESTING_LIMIT) {
    return { error: `النسخة الاحتياطية متداخلة بأكثر من ${counted(NESTING_LIMIT, 'level')}، ولا يستطيع التطبيق حفظها؛ لم يتغير شيء.` };
  }
  let state;
  try {
    state = JSON.parse(text);
  } catch {
    return { error: 'الملف ليس نسخة احتياطية بصيغة JSON.' };
  }
  const shape = stateShapeError(state);
  if (shape) return { error: shape };
  if (state.employees.length > EMPLOYEE_LIMIT || state.records.length > RECORD_LIMIT) {
    return { error: `النسخة الاحتياطية تتجاوز ما يحفظه التطبيق (${counted(EMPLOYEE_LIMIT, 'employee')} و${counted(RECORD_LIMIT, 'record')}).` };
  }
  const { state: held, notes } = takeInState(state);
  let data;
  try {
    data = JSON.stringify(held);
  } catch {
    return { error: 'تعذّر تجهيز النسخة الاحتياطية للحفظ؛ لم يتغير شيء.' };
  }
  if (LONE_SURROGATE_ESCAPE.test(data)) {
    return { error: 'في النسخة الاحتياطية نص بترميز غير صالح، ولا يستطيع التطبيق حفظه؛ لم يتغير شيء.' };
  }
  if (utf8Length(data) > STATE_BYTE_LIMIT) {
    return { error: 'النسخة الاحتياطية أكبر مما يحفظه التطبيق في مرة واحدة؛ لم يتغير شيء.' };
  }
  return { state: held, notes };
}
