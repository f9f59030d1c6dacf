// Base64 of bytes, and of a text's UTF-8 bytes, for what the page hands to the native side.
export function bytesToBase64(bytes) {
  if (typeof btoa !== 'function') return Buffer.from(bytes).toString('base64');
  let out = '';
  const step = 0x8000; // String.fromCharCode takes its arguments on the stack
  for (let i = 0; i < bytes.length; i += step) out += String.fromCharCode.apply(null, bytes.subarray(i, i + step));
  return btoa(out);
}

export function textToBase64(text) {
  return bytesToBase64(new TextEncoder().encode(text));
}

// The native side refuses base64 text over this many bytes.
export const EXPORT_BASE64_LIMIT = 55000000;
