// Reads index.html as text and gives its element tree and its style rules, without a browser.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const REPO_ROOT = new URL('../../..', import.meta.url).pathname;
const VOID_ELEMENTS = new Set(['meta', 'link', 'br', 'img', 'input', 'hr', 'source', 'area', 'base', 'col', 'wbr']);

export function readIndexHtml() {
  return readFileSync(join(REPO_ROOT, 'index.html'), 'utf8');
}

function parseAttributes(text) {
  const attributes = {};
  for (const match of text.matchAll(/([\w:-]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?/g)) {
    attributes[match[1].toLowerCase()] = match[2] ?? match[3] ?? match[4] ?? '';
  }
  return attributes;
}

// A minimal parser for a hand-written page: elements, attributes and text, with raw text in
// <style> and <script>. Throws on a closing tag that does not match, so broken nesting shows.
export function parseHtml(html) {
  const root = { tag: '#root', attributes: {}, children: [], parent: null };
  let current = root;
  const tokens = /<!--[\s\S]*?-->|<!doctype[^>]*>|<\/([a-zA-Z0-9-]+)\s*>|<([a-zA-Z0-9-]+)((?:\s+[^>]*?)?)\s*(\/?)>|([^<]+)/gi;
  let match;
  while ((match = tokens.exec(html))) {
    const [whole, closing, opening, attributeText, selfClosing, text] = match;
    if (closing) {
      const tag = closing.toLowerCase();
      if (current.tag !== tag) throw new Error(`</${tag}> closes <${current.tag}>`);
      current = current.parent;
    } else if (opening) {
      const tag = opening.toLowerCase();
      const element = { tag, attributes: parseAttributes(attributeText ?? ''), children: [], parent: current };
      current.children.push(element);
      if (tag === 'style' || tag === 'script') {
        const end = html.indexOf(`</${tag}>`, tokens.lastIndex);
        element.children.push({ text: html.slice(tokens.lastIndex, end), parent: element });
        tokens.lastIndex = end;
        current = element;
      } else if (!selfClosing && !VOID_ELEMENTS.has(tag)) {
        current = element;
      }
    } else if (text !== undefined) {
      current.children.push({ text, parent: current });
    } else if (whole.startsWith('<')) {
      // comment or doctype
    }
  }
  if (current !== root) throw new Error(`<${current.tag}> is never closed`);
  return root;
}

export function elements(node) {
  const list = [];
  const walk = (n) => {
    for (const child of n.children ?? []) {
      if (child.tag) {
        list.push(child);
        walk(child);
      }
    }
  };
  walk(node);
  return list;
}

export function classesOf(element) {
  return (element.attributes.class ?? '').split(/\s+/).filter(Boolean);
}

export function byId(root, id) {
  return elements(root).find((element) => element.attributes.id === id);
}

export function textOf(element) {
  if (element.text !== undefined) return element.text;
  if (element.tag === 'br') return '\n';
  return element.children.map(textOf).join('');
}

export function childElements(element) {
  return element.children.filter((child) => child.tag);
}

// The style sheet as a list of { selectors, declarations }, declarations as property -> value.
export function parseCss(css) {
  const rules = [];
  const clean = css.replace(/\/\*[\s\S]*?\*\//g, '');
  for (const match of clean.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
    const selectors = match[1].split(',').map((s) => s.trim().replace(/\s+/g, ' ')).filter(Boolean);
    const declarations = {};
    for (const part of match[2].split(';')) {
      const colon = part.indexOf(':');
      if (colon < 0) continue;
      declarations[part.slice(0, colon).trim()] = part.slice(colon + 1).trim().replace(/\s+/g, ' ');
    }
    rules.push({ selectors, declarations });
  }
  return rules;
}

// Every declaration that applies to exactly this selector, later rules winning.
export function declarationsFor(rules, selector) {
  const merged = {};
  for (const rule of rules) {
    if (rule.selectors.includes(selector)) Object.assign(merged, rule.declarations);
  }
  return merged;
}
