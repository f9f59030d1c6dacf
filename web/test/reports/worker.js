// Runs the real PDF worker of the built application on a report request, as the export pipeline does:
// QuorvelApp --pdf-worker REQUEST FONT LOGO FOLDER. The executable comes from QUORVEL_APP (CTest passes
// it) or from the default build folder; tests skip themselves when neither exists.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));

export const APP = process.env.QUORVEL_APP ||
  path.resolve(here, '../../../build/QuorvelApp.app/Contents/MacOS/QuorvelApp');
const RESOURCES = path.resolve(path.dirname(APP), '../Resources/web/assets');
export const FONT = path.join(RESOURCES, 'fonts/Cairo-Variable.ttf');
export const LOGO = path.join(RESOURCES, 'ministry-mark.png');

export const workerMissing = fs.existsSync(APP) ? false : `no built application at ${APP}`;

export function scratchFolder(prefix = 'reports-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Renders `body` (a report request with its routing keys) and gives the worker's verdict: ok with the PDF's
// path, or the exit status with the error lines.
export async function renderRequest(body, folder = scratchFolder()) {
  const requestFile = path.join(folder, '.pdf-request.json');
  const out = path.join(folder, 'out');
  fs.mkdirSync(out, { recursive: true });
  fs.writeFileSync(requestFile, JSON.stringify(body));
  try {
    const { stdout, stderr } = await run(APP, ['--pdf-worker', requestFile, FONT, LOGO, out],
      { timeout: 240000, maxBuffer: 16 << 20 });
    const line = stdout.split('\n').find((l) => l.startsWith('PDF_OK:'));
    return { ok: Boolean(line), pdf: line ? line.slice('PDF_OK:'.length).trim() : '', stdout, stderr };
  } catch (error) {
    return { ok: false, pdf: '', status: error.code, stdout: error.stdout ?? '', stderr: error.stderr ?? '' };
  }
}

// The PDF's text, or that of its page `page` (counted from 1) alone.
export async function pdfText(pdf, page) {
  const pages = page ? ['-f', String(page), '-l', String(page)] : [];
  const { stdout } = await run('pdftotext', ['-enc', 'UTF-8', ...pages, pdf, '-'], { maxBuffer: 64 << 20 });
  return stdout;
}

export async function pdfPages(pdf) {
  const { stdout } = await run('pdfinfo', [pdf]);
  return Number(/^Pages:\s+(\d+)/m.exec(stdout)?.[1]);
}
