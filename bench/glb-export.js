// Animated GLB export time as a ratio to a bare static parse of the same scene in the same run:
// each built-in preset, and a document of 6,878 objects (the cyber preset beside a circle of
// turning particles). Both sides write the same prepared scene; the static side is three.js's
// exporter alone, without clips.
// Run: npm run bench:glb [-- runs, default 3]
import { performance } from 'node:perf_hooks';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { ArcanixAssembler } from '../web/assembler/index.js';
import { AnimationExporter } from '../web/model-export/index.js';
import { MaterialModifier } from '../web/model-export/material-modifier.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../web/model/index.js';
import { census } from '../test/support/census.js';
import { median } from './assemble-core.js';
import '../test/model-export/glb-support.js';

const RUNS = Number(process.argv[2]) || 3;
// The export's own default timing: 4 seconds, 30 frames.
const TIMING = { duration: 4, fps: 29 / 4 };

function manyObjects() {
  const config = normalizeConfigArcanixs(structuredClone(BUILTIN_PRESETS.cyber));
  config.layers.push({
    id: 'arcanix-2',
    type: 'Group',
    style: 'Container',
    visible: true,
    params: {},
    // Five turning particle layers within the per-loop limit: 196 + 5 + 6,677 objects.
    children: [1335, 1335, 1335, 1335, 1337].map((count, i) => ({
      id: `many-particles-${i}`,
      type: 'Effect',
      style: 'Particles',
      visible: true,
      params: { radius: 0.4 + 0.2 * i, count, size: 0.01 },
      animation: { rotateSpeed: 0.1 * (i + 1) },
    })),
  });
  return normalizeConfigArcanixs(config);
}

async function bareParse(config) {
  const root = new ArcanixAssembler().assemble(config);
  await new MaterialModifier().prepareForExport(root);
  const start = performance.now();
  await new GLTFExporter().parseAsync(root, { binary: true, trs: true });
  return performance.now() - start;
}

async function animatedExport(config) {
  const root = new ArcanixAssembler().assemble(config);
  const start = performance.now();
  await new AnimationExporter(new GLTFExporter()).exportGLB(root, TIMING);
  return performance.now() - start;
}

async function measure(name, config) {
  const bare = [];
  const animated = [];
  for (let run = 0; run < RUNS + 1; run += 1) {
    const b = await bareParse(config);
    const a = await animatedExport(config);
    // The first run warms up.
    if (run > 0) {
      bare.push(b);
      animated.push(a);
    }
  }
  const { objects } = census(new ArcanixAssembler().assemble(config));
  const bareMs = median(bare);
  const animatedMs = median(animated);
  return { document: name, objects, 'bare parse ms': Math.round(bareMs), 'animated export ms': Math.round(animatedMs), ratio: +(animatedMs / bareMs).toFixed(1) };
}

// The exporter's progress line and three.js's hint about line materials would drown the table.
const quiet = (write) => (...args) => {
  if (typeof args[0] === 'string' && /^\[AnimationExporter\]|^GLTFExporter:/.test(args[0])) return;
  write(...args);
};
console.log = quiet(console.log);
console.warn = quiet(console.warn);
const rows = [];
for (const key of Object.keys(BUILTIN_PRESETS)) rows.push(await measure(key, normalizeConfigArcanixs(structuredClone(BUILTIN_PRESETS[key]))));
rows.push(await measure('6,878 objects', manyObjects()));
console.log(`Node ${process.version}, ${RUNS} runs after one warm-up, medians; ${TIMING.duration} s at ${TIMING.fps} samples a second`);
console.table(rows);
