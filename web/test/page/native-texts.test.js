// The native reply texts the page decides by (src/nativeTexts.js) against the native side's sources: each
// must be, byte for byte, a whole string literal of a C++ source or header that the application is built
// from (its tests and self-tests left out), not merely stand inside one, so that a sentence or a word
// reworded on one side fails here instead of silently changing what the page does with the reply. The
// texts that one message is put together from must all come from the one source that writes it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as nativeTexts from '../../src/nativeTexts.js';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const NOT_NATIVE = /^(tests|tools|bench|selftest)(\/|$)/;
const TEST_SOURCE = /Test(Support)?\.(cpp|h)$/;

// The folders the top-level CMakeLists.txt builds, but for the tests, tools and self-tests.
function nativeFolders() {
  const lists = readFileSync(join(ROOT, 'CMakeLists.txt'), 'utf8');
  return [...lists.matchAll(/^\s*add_subdirectory\(\s*([\w/-]+)\s*\)/gm)].map((m) => m[1]).filter((dir) => !NOT_NATIVE.test(dir));
}

function sources(dir) {
  return readdirSync(join(ROOT, dir), { recursive: true, withFileTypes: true })
    .filter((e) => e.isFile() && /\.(cpp|h)$/.test(e.name) && !TEST_SOURCE.test(e.name))
    .map((e) => join(e.parentPath ?? e.path, e.name));
}

// The string literals of a C++ text, adjacent ones joined as the compiler joins them ("a" "b" is "ab");
// comments and character literals are skipped, escapes of quotes and backslashes undone.
function stringLiterals(code) {
  const literals = [];
  let joined = null; // the literal being joined, while only blanks and comments follow it
  const lexeme = /\/\/[^\n]*|\/\*[\s\S]*?\*\/|R"([^(\s]*)\(([\s\S]*?)\)\1"|"((?:[^"\\\n]|\\.)*)"|'(?:[^'\\\n]|\\.)*'|\s+|[^"'/\sR]+|./g;
  for (const m of code.matchAll(lexeme)) {
    const [text, , raw, quoted] = m;
    const value = raw ?? (quoted === undefined ? undefined : quoted.replace(/\\(["\\'?])/g, '$1').replace(/\\n/g, '\n'));
    if (value !== undefined) {
      joined = (joined ?? '') + value;
      continue;
    }
    if (/^\s+$|^\/[/*]/.test(text)) continue;
    if (joined !== null) literals.push(joined);
    joined = null;
  }
  if (joined !== null) literals.push(joined);
  return literals;
}

test('the C++ literals are read as the compiler joins them, comments aside', () => {
  const code = 'auto a = "one " /* x */ "two";\n// "in a comment"\nchar q = \'"\'; auto b = u8"say \\"hi\\"" \n  "!"; auto r = R"x(raw "text")x";';
  assert.deepEqual(stringLiterals(code), ['one two', 'say "hi"!', 'raw "text"']);
});

function nativeLiterals() {
  const folders = nativeFolders();
  assert.ok(folders.includes('bridge') && folders.includes('app'), 'the native folders were not found: ' + folders.join(', '));
  return folders.flatMap(sources).map((file) => ({ file, literals: new Set(stringLiterals(readFileSync(file, 'utf8'))) }));
}

// The messages the page reads numbers out of, each put together from several of the texts.
const FORMATS = [
  ['the place of a layout failure, " (صفحة 2، صف 4، خانة 7)"', [nativeTexts.LAYOUT_PAGE, nativeTexts.LAYOUT_ROW, nativeTexts.LAYOUT_COLUMN]],
  ['the start of an export, "…(12 صفحة) ؛ …"', [nativeTexts.PDF_START_LEAD, nativeTexts.PDF_START_TAIL]],
];

test('every native text the page decides by is a whole literal of the native side, byte for byte', () => {
  const files = nativeLiterals();
  assert.ok(files.reduce((n, f) => n + f.literals.size, 0) > 100, 'too few C++ literals read');
  const missing = Object.entries(nativeTexts).filter(([, text]) => !files.some((f) => f.literals.has(text)));
  assert.deepEqual(missing, [], 'these texts are no whole C++ literal of the native sources; the two sides drifted apart');
  for (const [what, parts] of FORMATS) {
    assert.ok(files.some((f) => parts.every((part) => f.literals.has(part))), `${what}: its parts are not written by one native source`);
  }
});
