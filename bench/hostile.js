// Assembly time of each hostile document (what a shared file may hold), as a ratio to assembling
// the densest built-in preset in the same run; then documents that sit right at the loop limit and
// the assembly budget, the worst the bounds allow.
// Run: npm run bench:hostile [-- assemblies per document, default 15]
import { performance } from 'node:perf_hooks';
import { ArcanixAssembler, ASSEMBLY_BUDGET } from '../web/assembler/index.js';
import { MAX_LOOP_COUNT, MAX_SPIROGRAPH_RESOLUTION } from '../web/generators/index.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../web/model/index.js';
import { HOSTILE_DOCUMENTS } from '../test/support/hostile-documents.js';
import { disposeObjectTree as dispose } from '../web/viewer/dispose.js';
import { median } from './assemble-core.js';
import { census } from '../test/support/census.js';

const RUNS = Number(process.argv[2]) || 15;
const WARMUP = 3;

// Median time of one assembly, with the shape of the result and the layers skipped.
function measure(config) {
  const assembler = new ArcanixAssembler();
  const times = [];
  let shape = null;
  let skipped = 0;
  for (let run = 0; run < RUNS + WARMUP; run += 1) {
    let errors = 0;
    console.error = () => {
      errors += 1;
    };
    const start = performance.now();
    const root = assembler.assemble(config);
    const took = performance.now() - start;
    shape ??= census(root);
    skipped = errors;
    dispose(root);
    if (run >= WARMUP) times.push(took);
  }
  return { ms: median(times), ...shape, skipped };
}

const circleOf = (children) =>
  normalizeConfigArcanixs({ layers: [{ id: 'arcanix-1', type: 'Group', style: 'Container', children }] });
const layer = (type, style, params, extra = {}) => ({ id: `${type}_${style}`, type, style, params, ...extra });

const AT_THE_BOUNDS = [
  ['rune boxes at the loop limit', circleOf([layer('Rune', 'Box', { radius: 1, count: MAX_LOOP_COUNT })])],
  ['segmented ring at the loop limit', circleOf([layer('Ring', 'Segmented', { radius: 1, segments: MAX_LOOP_COUNT })])],
  [
    'filled polygon at the loop limit, text radius',
    circleOf([layer('Shape', 'Polygon', { radius: 'wide', sides: MAX_LOOP_COUNT, fillOpacity: 0.5 })]),
  ],
  [
    'spirograph at its resolution limit',
    circleOf([layer('Shape', 'Spirograph', { R: 0.8, r: 0.2, d: 0.4, resolution: MAX_SPIROGRAPH_RESOLUTION })]),
  ],
  [
    'cores just inside the object budget (13 x 1,500 copies)',
    circleOf([
      layer('Effect', 'Core', { radius: 0.01 }, {
        repeat: { count: 13 },
        children: [layer('Effect', 'Core', { radius: 0.01 }, { id: 'inner', repeat: { count: MAX_LOOP_COUNT } })],
      }),
    ]),
  ],
  [
    'bands far beyond the object budget, one layer each',
    circleOf(Array.from({ length: 2 * ASSEMBLY_BUDGET.objects }, (_, k) => layer('Ring', 'Band', {}, { id: `b${k}` }))),
  ],
  [
    'spirographs far beyond the vertex budget',
    circleOf(
      Array.from({ length: 40 }, (_, k) =>
        layer('Shape', 'Spirograph', { resolution: MAX_SPIROGRAPH_RESOLUTION }, { id: `s${k}` }),
      ),
    ),
  ],
];

const quiet = { error: console.error, warn: console.warn };
console.warn = () => {}; // unknown types and three.js notices are not what is measured here

let baseline = null;
for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
  const config = normalizeConfigArcanixs(structuredClone(preset));
  const probe = new ArcanixAssembler().assemble(config);
  const { objects } = census(probe);
  dispose(probe);
  if (!baseline || objects > baseline.objects) baseline = { key, config, objects };
}
const base = measure(baseline.config);

const row = (name, result) => ({
  document: name,
  objects: result.objects,
  vertices: result.vertices,
  skipped: result.skipped,
  'ms (median)': result.ms.toFixed(2),
  'x densest preset': (result.ms / base.ms).toFixed(2),
});

const rows = [row(`densest preset: ${baseline.key}`, base)];
for (const { name, text } of HOSTILE_DOCUMENTS) {
  rows.push(row(name, measure(normalizeConfigArcanixs(JSON.parse(text)))));
}
const bounds = AT_THE_BOUNDS.map(([name, config]) => row(name, measure(config)));
console.error = quiet.error;
console.warn = quiet.warn;

console.log(`${RUNS} assemblies per document (after ${WARMUP} warm-up); medians`);
console.log(`loop limit ${MAX_LOOP_COUNT} (spirograph resolution ${MAX_SPIROGRAPH_RESOLUTION}); ` +
  `budget ${ASSEMBLY_BUDGET.objects} objects, ${ASSEMBLY_BUDGET.vertices} vertices`);
console.log('Hostile documents:');
console.table(rows);
console.log('At the bounds:');
console.table(bounds);
