// Where a drawn text breaks between lines, checked against where it may break.
import { phrasePieces } from '../../web/editor/phrase-breaks.js';

// The element's text content and the offsets in it at which a new line begins.
export function lineStarts(page, selector) {
  return page.$eval(selector, (element) => {
    const starts = [];
    let offset = 0;
    let top = null;
    const walker = element.ownerDocument.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.data.length; i += 1) {
        const range = element.ownerDocument.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        // A character at a line's start also answers an empty box at the end of the line before.
        const box = [...range.getClientRects()].filter((b) => b.width > 0).pop();
        if (box && top !== null && Math.abs(box.top - top) > 2) starts.push(offset + i);
        if (box) top = box.top;
      }
      offset += node.data.length;
    }
    return { text: element.textContent, starts };
  });
}

// The line starts that fall inside a phrase, each shown as the text around it ("書き出せ|ます").
// A line break in the text itself starts a line anywhere.
export function breaksInsidePhrases({ text, starts }) {
  const allowed = new Set();
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) allowed.add(i + 1);
  let at = 0;
  for (const piece of phrasePieces(text)) {
    allowed.add(at);
    at += piece.length;
  }
  return starts.filter((start) => !allowed.has(start)).map((start) => `${text.slice(Math.max(0, start - 4), start)}|${text.slice(start, start + 3)}`);
}

// For each selector, the breaks its drawn text makes inside phrases; each text must break at all.
export async function phraseBreaksOf(page, selectors) {
  const seen = {};
  for (const selector of selectors) {
    const drawn = await lineStarts(page, selector);
    if (drawn.starts.length === 0) throw new Error(`${selector} fits on one line, so it shows no break`);
    seen[selector] = breaksInsidePhrases(drawn);
  }
  return seen;
}
