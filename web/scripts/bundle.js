// Bundles the page's ES modules (src/main.js) into one classic script for the bundle's app.js.
// Usage: node scripts/bundle.js OUTFILE [ENTRY]
// A classic script (iife) needs no module loading from file:// and keeps the content security policy
// strict: no inline script, no eval.
import { build } from 'esbuild';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const [outfile, entry = path.join(here, '..', 'src', 'main.js')] = process.argv.slice(2);
if (!outfile) {
  console.error('usage: node scripts/bundle.js OUTFILE [ENTRY]');
  process.exit(2);
}

try {
  await build({
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    target: ['es2020'],
    outfile,
    charset: 'utf8',
    legalComments: 'none',
    logLevel: 'warning',
  });
} catch {
  // esbuild has already printed its diagnostics.
  process.exit(1);
}
