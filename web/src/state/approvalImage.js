// The approval images as the native side admits them: a PNG or JPEG file of at most 2,000,000 bytes and at
// most 4,096 pixels a side, which it stores as a PNG of at most 4,000,000 bytes. The page reads the file's
// own header (never its name or the type the browser guesses) so that each refusal names its own reason
// before anything is sent; only the PNG's final size is left for the native side to find.
import { counted } from './counts.js';

export const APPROVAL_FILE_BYTES = 2000000;
export const APPROVAL_SIDE_PIXELS = 4096;
export const APPROVAL_STORED_BYTES = 4000000;

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const u16 = (b, i) => (b[i] << 8) | b[i + 1];
const u32 = (b, i) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];

function pngSize(b) {
  // The IHDR chunk comes first: length (4), "IHDR", width, height.
  if (b.length < 24 || String.fromCharCode(b[12], b[13], b[14], b[15]) !== 'IHDR') return null;
  return { width: u32(b, 16), height: u32(b, 20) };
}

// The frame header (SOF0 to SOF15, but DHT, JPG and DAC) holds the height and then the width.
function jpegSize(b) {
  let i = 2;
  while (i + 3 < b.length) {
    if (b[i] !== 0xff) return null;
    const marker = b[i + 1];
    if (marker === 0xff) { i += 1; continue; } // fill byte
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) { i += 2; continue; } // no length
    if (marker === 0xd9 || marker === 0xda) return null; // image end or scan before any frame
    const length = u16(b, i + 2);
    if (length < 2) return null;
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return i + 8 < b.length ? { width: u16(b, i + 7), height: u16(b, i + 5) } : null;
    }
    i += 2 + length;
  }
  return null;
}

// {type: 'png' | 'jpeg' | '', width, height} of a file's bytes; width and height are 0 when unreadable.
export function imageFacts(bytes) {
  const b = bytes;
  if (b.length >= 8 && PNG_SIGNATURE.every((x, i) => b[i] === x)) return { type: 'png', ...(pngSize(b) || { width: 0, height: 0 }) };
  if (b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return { type: 'jpeg', ...(jpegSize(b) || { width: 0, height: 0 }) };
  return { type: '', width: 0, height: 0 };
}

const group = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
// A count of bytes with its noun, the figure grouped by thousands.
const amount = (n) => counted(n, 'byte', { number: group }).join('');

// Why the picture cannot be an approval image, or '' when the page can send it.
export function approvalImageProblem(bytes) {
  if (!bytes.length) return 'الملف فارغ.';
  const facts = imageFacts(bytes);
  if (!facts.type) return 'الملف ليس صورة PNG أو JPEG؛ احفظ الصورة بإحدى الصيغتين ثم اخترها من جديد.';
  if (bytes.length > APPROVAL_FILE_BYTES) {
    return `حجم الملف ${amount(bytes.length)}، والحد ${amount(APPROVAL_FILE_BYTES)} (${counted(APPROVAL_FILE_BYTES / 1000000, 'megabyte')}). صغّر الصورة أو احفظها بجودة أقل.`;
  }
  if (!facts.width || !facts.height) return 'تعذّرت قراءة أبعاد الصورة؛ قد يكون الملف تالفًا.';
  const over = [['عرضها', facts.width], ['ارتفاعها', facts.height]].filter(([, n]) => n > APPROVAL_SIDE_PIXELS)
    .map(([side, n]) => `${side} ${counted(n, 'pixel')}`);
  if (over.length) {
    return `أبعاد الصورة ${facts.width} × ${facts.height}: ${over.join(' و')}، والحد ${counted(APPROVAL_SIDE_PIXELS, 'pixel')} لكل جانب. صغّر أبعادها ثم اخترها من جديد.`;
  }
  return '';
}

// The data URL the native side reads, its type taken from the bytes.
export function approvalDataUrl(bytes, base64) {
  return `data:image/${imageFacts(bytes).type};base64,${base64}`;
}

// Said under the native side's own refusal of a picture that passed the page's checks: what is left.
export const STORED_REFUSAL_HINT = 'اجتازت الصورة فحص الصيغة والحجم والأبعاد، فالأرجح أنها تالفة أو أن نسختها بصيغة PNG ' +
  `تتجاوز ${amount(APPROVAL_STORED_BYTES)}. جرّب صورة بأبعاد أصغر.`;

// The limits as the settings screen states them beside the picture's field.
export const APPROVAL_LIMITS_TEXT = `صورة PNG أو JPG واضحة لا تتجاوز ${counted(APPROVAL_FILE_BYTES / 1000000, 'megabyte', { oblique: true })} ` +
  `ولا ${counted(APPROVAL_SIDE_PIXELS, 'pixel')} عرضًا أو ارتفاعًا، تظهر في خانة التوقيع من كل تقرير.`;
