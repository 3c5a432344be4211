// Assembly time and peak memory of documents the editor's own controls make at the far ends of
// their sliders (which must build whole), of hostile documents (what a shared file may hold), and
// of documents that sit at the bounds or go beyond the assembly budget, each as a ratio to
// assembling the densest built-in preset in the same run. Each document is measured in a process
// of its own, so its peak resident memory is its own. Ends with the budget and the worst time a
// document beyond it takes before the assembly stops.
// Run: npm run bench:hostile [-- assemblies per document, default 15; heavy documents take fewer]
import { fork } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { ArcanixAssembler, ASSEMBLY_BUDGET } from '../web/assembler/index.js';
import { MAX_LOOP_COUNT, MAX_SPIROGRAPH_RESOLUTION } from '../web/generators/index.js';
import { normalizeConfigArcanixs } from '../web/model/index.js';
import { HOSTILE_DOCUMENTS } from '../test/support/hostile-documents.js';
import { SLIDER_DOCUMENTS } from '../test/support/slider-documents.js';
import { disposeObjectTree as dispose } from '../web/viewer/dispose.js';
import { median } from './assemble-core.js';
import { census } from '../test/support/census.js';
import { densestPreset } from './densest-preset.js';

const RUNS = Number(process.argv[2]) || 15;
// A document whose first assembly takes longer than this is measured over fewer assemblies.
const HEAVY_MS = 500;

const circleOf = (children) =>
  normalizeConfigArcanixs({ layers: [{ id: 'arcanix-1', type: 'Group', style: 'Container', children }] });
const layer = (type, style, params, extra = {}) => ({ id: `${type}_${style}`, type, style, params, ...extra });
const repeated = (count, extra = {}) => ({ repeat: { count, radius: 1 }, ...extra });

// Three nested layers at the repeat slider's 16 (4,368 objects), `copies` times.
function nestedThree(copies, type, style, params) {
  const make = (id, children = []) => layer(type, style, params, repeated(16, { id, children }));
  return Array.from({ length: copies }, (_, k) => make(`a${k}`, [make(`b${k}`, [make(`c${k}`)])]));
}

const AT_THE_BOUNDS = [
  ['box runes at the loop limit', () => circleOf([layer('Rune', 'Box', { radius: 1, count: MAX_LOOP_COUNT })])],
  ['segmented ring at the loop limit', () => circleOf([layer('Ring', 'Segmented', { radius: 1, segments: MAX_LOOP_COUNT })])],
  ['outline at the loop limit', () => circleOf([layer('Shape', 'Polygon', { radius: 1, sides: MAX_LOOP_COUNT })])],
  [
    'filled polygon at the loop limit, text radius',
    () => circleOf([layer('Shape', 'Polygon', { radius: 'wide', sides: MAX_LOOP_COUNT, fillOpacity: 0.5 })]),
  ],
  ['filled polygon at the loop limit', () => circleOf([layer('Shape', 'Polygon', { radius: 1, sides: MAX_LOOP_COUNT, fillOpacity: 0.5 })])],
  [
    'spirograph just inside the vertex budget',
    () => circleOf([layer('Shape', 'Spirograph', { R: 0.8, r: 0.2, d: 0.4, resolution: MAX_SPIROGRAPH_RESOLUTION - 1 })]),
  ],
  [
    'cores just inside the object budget (66 x 1,500 copies)',
    () =>
      circleOf([
        layer('Effect', 'Core', { radius: 0.01 }, repeated(66, { children: [layer('Effect', 'Core', { radius: 0.01 }, repeated(1500, { id: 'inner' }))] })),
      ]),
  ],
];

// What each stops at: the layers that fit are built, then the budget runs out.
const BEYOND_THE_BUDGET = [
  [
    'box runes of 120 glyphs x 16, 21 layers (object budget)',
    () => circleOf(Array.from({ length: 21 }, (_, k) => layer('Rune', 'Box', { radius: 1, count: 120 }, repeated(16, { id: `r${k}` })))),
  ],
  ['three nested rings x 16, 20 of them (vertex budget)', () => circleOf(nestedThree(20, 'Ring', 'Band', { innerRadius: 0.1, outerRadius: 0.12 }))],
  [
    'bands, one layer each, twice the object budget',
    () => circleOf(Array.from({ length: 2 * ASSEMBLY_BUDGET.objects }, (_, k) => layer('Ring', 'Band', {}, { id: `b${k}` }))),
  ],
  [
    'spirographs of 360,001 points, 40 of them (vertex budget)',
    () => circleOf(Array.from({ length: 40 }, (_, k) => layer('Shape', 'Spirograph', { resolution: 7200 }, { id: `s${k}` }))),
  ],
  ['three nested cores x 16, 25 of them (object budget)', () => circleOf(nestedThree(25, 'Effect', 'Core', { radius: 0.01 }))],
];

const GROUPS = {
  preset: () => [[`densest preset: ${densestPreset().key}`, () => densestPreset().config]],
  slider: () => SLIDER_DOCUMENTS.map(({ name, text }) => [name, () => normalizeConfigArcanixs(JSON.parse(text))]),
  hostile: () => HOSTILE_DOCUMENTS.map(({ name, text }) => [name, () => normalizeConfigArcanixs(JSON.parse(text))]),
  bounds: () => AT_THE_BOUNDS,
  beyond: () => BEYOND_THE_BUDGET,
};

// In a child process: median time of the assemblies of one document, with the shape of the result,
// the layers skipped and the process's peak resident memory.
function measureHere(group, index) {
  console.warn = () => {}; // unknown types and three.js notices are not what is measured here
  const [name, make] = GROUPS[group]()[index];
  const config = make();
  const assembler = new ArcanixAssembler();
  const times = [];
  let shape = null;
  let skipped = 0;
  let peakMB = null;
  let runs = RUNS;
  let warmup = 3;
  for (let run = 0; run < runs + warmup; run += 1) {
    let errors = 0;
    console.error = () => {
      errors += 1;
    };
    const start = performance.now();
    const root = assembler.assemble(config);
    const took = performance.now() - start;
    if (run === 0 && took > HEAVY_MS) {
      runs = 3;
      warmup = 0;
    }
    shape ??= census(root);
    // The first assembly's peak: later ones add the garbage of those before.
    peakMB ??= process.resourceUsage().maxRSS / 1024;
    skipped = errors;
    dispose(root);
    if (run >= warmup) times.push(took);
  }
  process.send({ name, ms: median(times), ...shape, skipped, peakMB });
}

function measureApart(group, index) {
  return new Promise((resolve, reject) => {
    const child = fork(new URL(import.meta.url).pathname, [String(RUNS), '--one', group, String(index)], {
      execArgv: ['--max-old-space-size=4096'],
    });
    let result = null;
    child.on('message', (message) => {
      result = message;
    });
    child.on('exit', (code) => (result ? resolve(result) : reject(new Error(`${group} ${index} ended with ${code}`))));
  });
}

async function main() {
  const [base] = await Promise.all([measureApart('preset', 0)]);
  const row = (result) => ({
    document: result.name,
    objects: result.objects,
    vertices: result.vertices,
    skipped: result.skipped,
    'ms (median)': result.ms.toFixed(1),
    'x densest preset': (result.ms / base.ms).toFixed(1),
    'peak MB (first assembly)': Math.round(result.peakMB),
  });
  const measured = {};
  for (const group of ['slider', 'hostile', 'bounds', 'beyond']) {
    measured[group] = [];
    // One at a time: a heavy document's time would suffer from its neighbours.
    for (let index = 0; index < GROUPS[group]().length; index += 1) measured[group].push(await measureApart(group, index));
  }
  console.log(`${RUNS} assemblies per document (after 3 warm-up; 3 and none for one over ${HEAVY_MS} ms); medians`);
  console.log(`loop limit ${MAX_LOOP_COUNT} (spirograph resolution ${MAX_SPIROGRAPH_RESOLUTION})`);
  console.log(`budget chosen: ${ASSEMBLY_BUDGET.objects} objects, ${ASSEMBLY_BUDGET.vertices} vertices`);
  console.log('Densest preset:');
  console.table([row(base)]);
  console.log("Made with the editor's own controls (nothing may be skipped):");
  console.table(measured.slider.map(row));
  console.log('Hostile documents:');
  console.table(measured.hostile.map(row));
  console.log('At the bounds:');
  console.table(measured.bounds.map(row));
  console.log('Beyond the budget (built until the budget runs out):');
  console.table(measured.beyond.map(row));
  const worst = measured.beyond.reduce((a, b) => (b.ms > a.ms ? b : a));
  console.log(
    `worst time before a document beyond the budget stops: ${worst.ms.toFixed(0)} ms ` +
      `(${(worst.ms / base.ms).toFixed(0)}x the densest preset, peak ${Math.round(worst.peakMB)} MB), for "${worst.name}"`,
  );
}

const one = process.argv.indexOf('--one');
if (one >= 0) measureHere(process.argv[one + 1], Number(process.argv[one + 2]));
else await main();
