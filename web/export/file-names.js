// The document's name as exported file names carry it, cut where it must be so that the whole
// name fits the 255 bytes a file name may take on Linux (and most other systems), in UTF-8.

export const FILE_NAME_MAX_BYTES = 255;

const encoder = new TextEncoder();

export function utf8Length(text) {
  return encoder.encode(text).length;
}

// Characters as the user sees them: "é" written as e and a combining accent, a flag, a keycap
// or a family emoji joined by ZWJs is one. Without Intl.Segmenter, code points.
const graphemes = typeof Intl === 'object' && typeof Intl.Segmenter === 'function'
  ? new Intl.Segmenter(undefined, { granularity: 'grapheme' })
  : null;

function* characters(text) {
  if (!graphemes) {
    yield* text;
    return;
  }
  for (const { segment } of graphemes.segment(text)) yield segment;
}

// UTF-8 bytes of the text, counted only up to just past `limit`. A lone surrogate counts as the
// three bytes of the replacement character that UTF-8 writes for it.
function utf8LengthUpTo(text, limit) {
  let bytes = 0;
  for (const character of text) {
    const code = character.codePointAt(0);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (bytes > limit) break;
  }
  return bytes;
}

// The longest start of the text that takes at most `maxBytes` bytes in UTF-8, cut between
// characters as the user sees them, never inside one.
export function cutToUtf8Bytes(text, maxBytes) {
  if (maxBytes <= 0) return '';
  // No character takes more than 4 bytes, nor more than 3 for each of its UTF-16 units.
  if (text.length * 3 <= maxBytes) return text;
  // Every unit takes a byte at least, so the cut lies within the first `maxBytes` units, and
  // whether a character ends there depends on the code point after it alone: segmenting only
  // this much keeps a long name cheap (V8 goes over the whole text for each segment).
  const window = text.slice(0, maxBytes + 2);
  let bytes = 0;
  let end = 0;
  for (const character of characters(window)) {
    const size = utf8LengthUpTo(character, maxBytes - bytes);
    if (bytes + size > maxBytes) break;
    bytes += size;
    end += character.length;
  }
  return text.slice(0, end);
}

// Text unchanged, a number (a hand-edited file may hold "name": 2026) as its digits, anything
// else "" (a document from a file or an older version may have none).
export function documentNameForFiles(config) {
  const name = config?.name;
  if (typeof name === 'string') return name;
  return typeof name === 'number' ? String(name) : '';
}

// `before`, the document's name and `after`, the name cut so that the whole fits.
export function fileNameAround(config, before, after) {
  const room = FILE_NAME_MAX_BYTES - utf8Length(before) - utf8Length(after);
  return `${before}${cutToUtf8Bytes(documentNameForFiles(config), room)}${after}`;
}

// The start of a file name whose ending is chosen later, one of `endings`: cut so that the
// longest of them fits.
export function fileNameStart(config, before, endings) {
  const longest = Math.max(0, ...endings.map(utf8Length));
  const room = FILE_NAME_MAX_BYTES - utf8Length(before) - longest;
  return `${before}${cutToUtf8Bytes(documentNameForFiles(config), room)}`;
}
