// The native reply texts the page decides by (src/nativeTexts.js) against the native side's sources: each
// must stand, byte for byte, inside a string literal of a C++ source or header that the application is built
// from (its tests and self-tests left out), so that a sentence reworded on one side fails here instead of
// silently changing what the page does with the reply.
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

test('every native text the page decides by is the native side\'s own, byte for byte', () => {
  const folders = nativeFolders();
  assert.ok(folders.includes('bridge') && folders.includes('app'), 'the native folders were not found: ' + folders.join(', '));
  const literals = folders.flatMap(sources).flatMap((file) => stringLiterals(readFileSync(file, 'utf8')));
  assert.ok(literals.length > 100, 'too few C++ literals read: ' + literals.length);
  const missing = Object.entries(nativeTexts).filter(([, text]) => !literals.some((literal) => literal.includes(text)));
  assert.deepEqual(missing, [], 'these texts are in no C++ literal of the native sources; the two sides drifted apart');
});
