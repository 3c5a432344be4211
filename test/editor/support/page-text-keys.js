// The keys the page looks up, read from its sources: every `t('key')` with the key written out,
// and every `t(name)` whose keys come from a table of its module. Each lookup through a name is
// listed in INDIRECT with where its keys are read from.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';
import { setParamPanelDependencies } from '../../../web/editor/param-dependencies.js';
import * as folderOptions from '../../../web/editor/folder-options.js';
import { DASH_ROWS, STYLE_SELECTORS, styleRows } from '../../../web/editor/style-tables.js';

const REPO_ROOT = new URL('../../..', import.meta.url).pathname;
const TEXT_TABLES = new Set(['web/editor/texts-ja.js', 'web/editor/texts-en.js']);

function pageFiles(dir) {
  return readdirSync(join(REPO_ROOT, dir), { withFileTypes: true }).flatMap((entry) => {
    const path = `${dir}/${entry.name}`;
    if (entry.isDirectory()) return pageFiles(path);
    return /\.(m?js)$/.test(entry.name) && !TEXT_TABLES.has(path) ? [path] : [];
  });
}

const PAGE_FILES = [...pageFiles('web'), 'index.html'];
const sourceOf = (file) => readFileSync(join(REPO_ROOT, file), 'utf8');

// The text from `open` (a bracket) to its closing bracket, strings skipped.
function balanced(source, open) {
  const closing = { '(': ')', '[': ']', '{': '}' };
  const stack = [];
  for (let i = open; i < source.length; i += 1) {
    const c = source[i];
    if (c === "'" || c === '"' || c === '`') {
      for (i += 1; source[i] !== c; i += 1) if (source[i] === '\\') i += 1;
    } else if (closing[c]) {
      stack.push(closing[c]);
    } else if (c === stack.at(-1)) {
      stack.pop();
      if (stack.length === 0) return source.slice(open, i + 1);
    }
  }
  throw new Error(`no closing bracket after ${source.slice(open, open + 40)}`);
}

// Every call of `name(…)` outside comments: its argument text.
function callsOf(source, name) {
  const code = source.replace(/\/\*[\s\S]*?\*\/|^\s*\/\/.*$/gm, '');
  const calls = [];
  for (const match of code.matchAll(new RegExp(`(?<![\\w$])(function\\s+)?${name}\\(`, 'g'))) {
    if (match[1]) continue; // the definition
    calls.push(balanced(code, match.index + match[0].length - 1).slice(1, -1).trim());
  }
  return calls;
}

// The array or object literal written after `marker` in a module, as a value.
function literalAfter(file, marker) {
  const source = sourceOf(file);
  const at = source.indexOf(marker);
  assert.ok(at >= 0, `${file} has no ${marker}`);
  const open = source.slice(at + marker.length).search(/[[{]/) + at + marker.length;
  return runInNewContext(`(${balanced(source, open)})`, { TWO_PI: Math.PI * 2 });
}

const column = (rows, index) => rows.map((row) => row[index]);

// Keys an option map is built from, as the folder options ask for them.
function optionKeys() {
  const asked = [];
  setParamPanelDependencies({ t: (key) => (asked.push(key), key) });
  for (const build of Object.values(folderOptions)) if (build.name.endsWith('Options')) build(true);
  return asked;
}

function styleLabels() {
  const rows = Object.entries(STYLE_SELECTORS).flatMap(([type, { styles }]) => styles.flatMap((style) => styleRows(type, style) ?? []));
  return [...rows, ...DASH_ROWS].map((row) => row.label).filter((label) => label !== undefined);
}

export const INDIRECT = [
  ['web/editor/circle-folder.js', 'field', () => literalAfter('web/editor/circle-folder.js', 'for (const field of')],
  [
    'web/editor/circle-folder.js',
    'label',
    () => [
      ...column(literalAfter('web/editor/circle-folder.js', 'const POST_ORBIT_SLIDERS ='), 4),
      ...callsOf(sourceOf('web/editor/circle-folder.js'), 'slider').map((args) => runInNewContext(`[${args}]`).at(-1)),
    ],
  ],
  ['web/editor/folder-options.js', 'key', optionKeys],
  [
    'web/editor/param-controls.js',
    'field',
    () => [
      ...column(literalAfter('web/editor/param-controls.js', 'const ANIMATION_SLIDERS ='), 0),
      ...column(literalAfter('web/editor/param-controls.js', 'const ALWAYS_SHOWN ='), 0),
    ],
  ],
  ['web/editor/param-controls.js', 'key', () => column(literalAfter('web/editor/param-controls.js', 'const SPEED_CURVE_SLIDERS ='), 3)],
  ['web/editor/param-controls.js', 'titleKey', () => column(literalAfter('web/editor/param-controls.js', 'const TRANSFORM_PARTS ='), 1)],
  ['web/editor/settings-modal.js', 'key', () => column(literalAfter('web/editor/settings-modal.js', 'for (const [value, key] of'), 1)],
  ['web/editor/style-panels.js', 'label', () => Object.values(STYLE_SELECTORS).map(({ label }) => label)],
  ['web/editor/style-panels.js', 'r.label', styleLabels],
  ['web/export/autosave-notice.js', 'TEXT_KEYS[kind]', () => Object.values(literalAfter('web/export/autosave-notice.js', 'const TEXT_KEYS ='))],
  ['web/export/autosave-notice.js', 'TEXT_KEYS[shownKind]', () => Object.values(literalAfter('web/export/autosave-notice.js', 'const TEXT_KEYS ='))],
  ['web/export/image-export.js', 'BOOST_LABEL_KEYS[name]', () => Object.values(literalAfter('web/export/image-export.js', 'const BOOST_LABEL_KEYS ='))],
  ['web/export/library-panel.js', 'FAILURE_TEXTS[outcome.cause]', () => Object.values(literalAfter('web/export/library-panel.js', 'const FAILURE_TEXTS ='))],
  ['web/export/library-panel.js', 'FAILURE_TEXTS.document', () => [literalAfter('web/export/library-panel.js', 'const FAILURE_TEXTS =').document]],
  ['web/export/library-panel.js', 'key', () => Object.values(literalAfter('web/export/library-panel.js', 'const texts ='))],
];

export const LITERAL = /^(['"`])(\w+)\1$/;

export function lookupSites() {
  return PAGE_FILES.flatMap((file) => callsOf(sourceOf(file), 't').map((argument) => ({ file, argument })));
}

export function usedKeys() {
  const sites = lookupSites();
  const written = sites.map(({ argument }) => LITERAL.exec(argument)?.[2]).filter(Boolean);
  const named = INDIRECT.flatMap(([, , keys]) => keys());
  return new Set([...written, ...named]);
}
