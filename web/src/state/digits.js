// Digits as a person may type them on an Arabic keyboard: Arabic-Indic (U+0660–U+0669) and Eastern
// Arabic-Indic (U+06F0–U+06F9) digits become ASCII digits; every other character stays as it is. Every
// number the page reads from a person (civil numbers, times, dates, searches) or from an imported file
// passes through here before it is checked or stored, so the state only ever holds ASCII digits.

const ARABIC_DIGITS = /[\u0660-\u0669\u06f0-\u06f9]/g;

export function asciiDigits(text) {
  return String(text ?? '').replace(ARABIC_DIGITS, (d) => {
    const code = d.charCodeAt(0);
    return String(code - (code >= 0x06f0 ? 0x06f0 : 0x0660));
  });
}
