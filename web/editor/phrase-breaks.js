// Where a text may break between lines without splitting a word. Japanese has no spaces, so a
// browser breaks it between any two characters ("ありませ / ん。"); pages that keep words whole
// (`word-break: keep-all`) then need the breaks marked. A small set of rules suffices for the
// dictionary's texts: after a sentence's or clause's end and a closing bracket (not before the
// particle that follows it), before an opening bracket, and after the particles は, が and を that
// end a word written in kanji or katakana.

const ENDS = new Set(['。', '、']);
const CLOSING = new Set(['」', '）', '』']);
const AFTER = new Set([...ENDS, ...CLOSING]);
const BEFORE = new Set(['「', '（', '『']);
const PARTICLES = new Set(['は', 'が', 'を']);
const HIRAGANA = /[\u3041-\u309f]/;
const JAPANESE = /[\u3040-\u30ff\u3400-\u9fff\uff00-\uffef]/;

function breaksBetween(before, after, previous) {
  if (after === '\n' || before === '\n') return false;
  if (ENDS.has(before) && !AFTER.has(after)) return true;
  // 「保存」で: the particle belongs to the bracketed word.
  if (CLOSING.has(before) && !AFTER.has(after)) return !HIRAGANA.test(after);
  if (BEFORE.has(after) && !BEFORE.has(before)) return JAPANESE.test(before);
  // A particle after kana would as often be part of a word (でき, ください).
  return PARTICLES.has(before) && previous !== undefined && !HIRAGANA.test(previous) && JAPANESE.test(previous)
    && JAPANESE.test(after) && !AFTER.has(after);
}

// The text cut into the pieces between which a line may break; joined, they give the text back.
export function phrasePieces(text) {
  const chars = [...String(text)];
  const pieces = [];
  let piece = '';
  chars.forEach((char, i) => {
    if (i > 0 && breaksBetween(chars[i - 1], char, chars[i - 2])) {
      pieces.push(piece);
      piece = '';
    }
    piece += char;
  });
  if (piece !== '' || pieces.length === 0) pieces.push(piece);
  return pieces;
}

// Sets `element`'s text with <wbr> marks between its pieces: its text content stays `text`.
export function setPhraseText(element, text) {
  const doc = element.ownerDocument;
  const nodes = [];
  phrasePieces(text).forEach((piece, i) => {
    if (i > 0) nodes.push(doc.createElement('wbr'));
    nodes.push(doc.createTextNode(piece));
  });
  element.replaceChildren(...nodes);
}
