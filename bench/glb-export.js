// Animated GLB export time as a ratio to a bare static parse of the same scene in the same run:
// each built-in preset, a document of 6,878 objects (the cyber preset beside a circle of turning
// particles) and the heaviest slider-made document (four box-rune layers of 120 glyphs, each
// repeated 16 times, without animation). Both sides write the same prepared scene; the static
// side is three.js's exporter alone, without clips. The two large documents are measured each in
// a process of its own, where a further process per side gives the peak resident memory of one
// export after the assembly. Both sides warm up until the bare parse settles; each row gives the
// medians and, beside them, the fastest and slowest run.
// Run: npm run bench:glb [-- runs, default 5]
import { fork } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { ArcanixAssembler } from '../web/assembler/index.js';
import { AnimationExporter } from '../web/model-export/index.js';
import { MaterialModifier } from '../web/model-export/material-modifier.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../web/model/index.js';
import { SLIDER_DOCUMENTS } from '../test/support/slider-documents.js';
import { census } from '../test/support/census.js';
import { median } from './assemble-core.js';
import { spread, warmUp } from './settle.js';
import '../test/model-export/glb-support.js';

const RUNS = Number(process.argv[2]) || 5;
// Warm-up rounds go on until three bare parses in a row lie within 10 % of each other: at a high
// machine load a single one left the parse still getting faster (2.2 s, then 1.0 s, then 0.5 s).
const WARM_UP = { tolerance: 0.1, window: 3, cap: 12 };
// The export's own default timing: 4 seconds, 30 frames.
const TIMING = { duration: 4, fps: 29 / 4 };
// What an animated export may take at most, in bare parses of the same scene.
const TARGET = 5;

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

const LARGE = {
  '6,878 objects': manyObjects,
  'slider-made box runes': () => normalizeConfigArcanixs(JSON.parse(SLIDER_DOCUMENTS[0].text)),
};

async function bareParse(root) {
  await new MaterialModifier().prepareForExport(root);
  const start = performance.now();
  await new GLTFExporter().parseAsync(root, { binary: true, trs: true });
  return performance.now() - start;
}

async function animatedExport(root) {
  const start = performance.now();
  await new AnimationExporter(new GLTFExporter()).exportGLB(root, TIMING);
  return performance.now() - start;
}

const assembled = (config) => new ArcanixAssembler().assemble(config);

async function measure(name, config) {
  // Each round warms both sides; the bare parse, the baseline, decides when they have settled.
  const warm = await warmUp(async () => {
    const b = await bareParse(assembled(config));
    await animatedExport(assembled(config));
    return b;
  }, WARM_UP);
  const bare = [];
  const animated = [];
  for (let run = 0; run < RUNS; run += 1) {
    bare.push(await bareParse(assembled(config)));
    animated.push(await animatedExport(assembled(config)));
  }
  const { objects } = census(assembled(config));
  const bareMs = median(bare);
  const animatedMs = median(animated);
  return {
    document: name,
    objects,
    'warm-up rounds': `${warm.times.length}${warm.settled ? '' : ' (unsettled)'}`,
    'bare parse ms': Math.round(bareMs),
    'bare min–max': spread(bare),
    'animated export ms': Math.round(animatedMs),
    'animated min–max': spread(animated),
    ratio: +(animatedMs / bareMs).toFixed(1),
    // Each run's animated export against the bare parse just before it.
    'ratio min–max': spread(animated.map((a, i) => a / bare[i]), 1),
  };
}

// The exporter's progress line and three.js's hint about line materials would drown the table.
const quiet = (write) => (...args) => {
  if (typeof args[0] === 'string' && /^\[AnimationExporter\]|^GLTFExporter:/.test(args[0])) return;
  write(...args);
};
console.log = quiet(console.log);
console.warn = quiet(console.warn);

const maxRssMB = () => process.resourceUsage().maxRSS / 1024;

// In a child process: the timing of one large document, or the peak memory of one export of it.
async function inChild(task, name) {
  const config = LARGE[name]();
  if (task === 'time') {
    process.send(await measure(name, config));
    return;
  }
  const root = assembled(config);
  const afterAssembly = maxRssMB();
  await (task === 'bare' ? bareParse(root) : animatedExport(root));
  process.send({ afterAssembly, peak: maxRssMB() });
}

function apart(task, name) {
  return new Promise((resolve, reject) => {
    const child = fork(new URL(import.meta.url).pathname, [String(RUNS), '--child', task, name], { execArgv: ['--max-old-space-size=4096'] });
    let result = null;
    child.on('message', (message) => (result = message));
    child.on('exit', (code) => (result ? resolve(result) : reject(new Error(`${task} ${name} ended with ${code}`))));
  });
}

async function main() {
  const rows = [];
  for (const key of Object.keys(BUILTIN_PRESETS)) rows.push(await measure(key, normalizeConfigArcanixs(structuredClone(BUILTIN_PRESETS[key]))));
  const large = [];
  for (const name of Object.keys(LARGE)) {
    const row = await apart('time', name);
    const bare = await apart('bare', name);
    const animated = await apart('animated', name);
    row['peak MB after assembly'] = Math.round(animated.afterAssembly);
    row['peak MB bare parse'] = Math.round(bare.peak);
    row['peak MB animated export'] = Math.round(animated.peak);
    rows.push(row);
    large.push(row);
  }
  console.log(
    `Node ${process.version}, ${RUNS} runs after warm-up rounds until ${WARM_UP.window} bare parses in a row agree ` +
      `within ${WARM_UP.tolerance * 100} % (at most ${WARM_UP.cap}); medians, min–max beside; ` +
      `${TIMING.duration} s at ${TIMING.fps} samples a second`,
  );
  console.table(rows);
  const verdicts = large.map(
    (row) =>
      `${row.document} ${row.ratio}x (runs ${row['ratio min–max']}x) of a ${row['bare parse ms']} ms bare parse` +
      `${row.ratio <= TARGET ? '' : ' (over)'}`,
  );
  console.log(`animated export against the bare parse, at most ${TARGET}x: ${verdicts.join(', ')}`);
}

const child = process.argv.indexOf('--child');
if (child >= 0) await inChild(process.argv[child + 1], process.argv[child + 2]);
else await main();
