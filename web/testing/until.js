// Waiting in the page's tests for what the page and the stand-in native side will reach: replies travel
// through timers, which a loaded machine delays, so a test waits until its condition holds, however long
// that takes, up to a ceiling that only a fault reaches.

export const CEILING_MS = 30000;

export const tick = () => new Promise((resolve) => setTimeout(resolve, 5));

// Resolves once `condition()` holds; fails the test, naming `what`, after CEILING_MS.
export async function until(condition, what) {
  const end = Date.now() + CEILING_MS;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`waited ${CEILING_MS} ms for ${what}`);
    await tick();
  }
}

// Resolves once `quiet()` holds and still holds after the timers due now have run (a save that an edit
// starts begins from one of them).
export async function untilQuiet(quiet, what) {
  do await until(quiet, what); while ((await tick(), !quiet()));
}
