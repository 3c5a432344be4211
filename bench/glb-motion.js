// Animated GLB export time against a bare GLTFExporter.parse of the same prepared scene, in one
// run, for figures whose motion decides the keys: the densest preset, speed-curve presets, many
// slow layers beside one spinning at the sliders' 150 rad/s (and the same without it), the ten
// presets' circles stacked with a 1 s draw-on each (also against a bare parse of the scene as
// written, pieces and all), chrono fading in beside cyber drawn on, and four nested rings of 16
// copies each (69,907 objects) turning. The large figures run once each in a process of their
// own, without a warm-up, and again for the peak resident memory of one export.
// Run: node bench/glb-motion.js [runs, default 3] [--only NAME]
//      node bench/glb-motion.js --child animated "nested rings 30 s / 120" (one export, for a
//      memory cap: prlimit --as=… or /usr/bin/time -v)
import { fork } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { ArcanixAssembler } from '../web/assembler/index.js';
import { AnimationExporter } from '../web/model-export/index.js';
import { MaterialModifier } from '../web/model-export/material-modifier.js';
import { timingFromSettings } from '../web/model-export/profiles.js';
import { BUILTIN_PRESETS, containerFromPreset, normalizeConfigArcanixs } from '../web/model/index.js';
import { census } from '../test/support/census.js';
import { median } from './assemble-core.js';
import { spread } from './settle.js';
import { densestPreset } from './densest-preset.js';
import '../test/model-export/glb-support.js';

const RUNS = Number(process.argv[2]) || 3;
const DEFAULT_TIMING = timingFromSettings({});
const LONG_TIMING = timingFromSettings({ pngDuration: 30, pngFrameCount: 120 });

const preset = (key) => () => normalizeConfigArcanixs(structuredClone(BUILTIN_PRESETS[key]));
const circleOf = (children, extra = {}) => ({ id: 'arcanix-1', type: 'Group', style: 'Container', visible: true, params: {}, children, ...extra });
const hexagram = (id, animation, extra = {}) => ({ id, type: 'Shape', style: 'Hexagram', visible: true, params: { radius: 0.3 }, animation, ...extra });

// 273 layers of 16 copies each turning at 1 rad/s: 4,368 layers; with one small hexagram beside.
function slowLayers(spinner) {
  const children = Array.from({ length: 273 }, (_, i) => hexagram(`slow-${i}`, { rotateSpeed: 1 }, { repeat: { count: 16, radius: 1 } }));
  if (spinner) children.push(hexagram('spinner', { rotateSpeed: 150 }));
  return () => normalizeConfigArcanixs({ name: 'slow layers', layers: [circleOf(children)] });
}

// The sliders' own values: 16 copies a level, and a turn at every level, the innermost fast.
function nestedRings() {
  let children = [];
  const speeds = [1, 1, 1, 25];
  for (let level = 4; level >= 1; level -= 1) {
    const animation = { rotateSpeed: speeds[level - 1] };
    const params = { innerRadius: 0.1, outerRadius: 0.12 };
    children = [{ id: `level-${level}`, type: 'Ring', style: 'Band', visible: true, params, animation, repeat: { count: 16, radius: 0.5 }, children }];
  }
  return normalizeConfigArcanixs({ name: 'nested rings', layers: [circleOf(children)] });
}

function drawOnStack() {
  const layers = Object.keys(BUILTIN_PRESETS).map((key, i) => {
    const container = containerFromPreset(key, i + 1);
    container.containerAnimation = { ...container.containerAnimation, type: 'drawOn', duration: 1 };
    return container;
  });
  return normalizeConfigArcanixs({ name: 'draw-on stack', layers });
}

function chronoBesideCyber() {
  const chrono = containerFromPreset('chrono', 1);
  chrono.containerAnimation = { ...chrono.containerAnimation, type: 'fadeIn', duration: 1.5 };
  const cyber = containerFromPreset('cyber', 2);
  cyber.containerAnimation = { ...cyber.containerAnimation, type: 'drawOn', duration: 2 };
  return normalizeConfigArcanixs({ name: 'chrono and cyber', layers: [chrono, cyber] });
}

const densest = densestPreset();
const SMALL = {
  [`densest preset (${densest.key})`]: [() => structuredClone(densest.config), DEFAULT_TIMING],
  'chrono (speed curves)': [preset('chrono'), DEFAULT_TIMING],
  'celestial (speed curves)': [preset('celestial'), DEFAULT_TIMING],
  'grand (speed curves)': [preset('grand'), DEFAULT_TIMING],
  'draw-on stack of the ten presets': [drawOnStack, DEFAULT_TIMING, true],
  'chrono fading in beside cyber drawn on': [chronoBesideCyber, DEFAULT_TIMING, true],
};
const LARGE = {
  'slow layers 30 s / 120': [slowLayers(false), LONG_TIMING],
  'slow layers + spinner 30 s / 120': [slowLayers(true), LONG_TIMING],
  'nested rings 4 s / 30': [nestedRings, DEFAULT_TIMING],
  'nested rings 30 s / 120': [nestedRings, LONG_TIMING],
};
const ALL = { ...SMALL, ...LARGE };

const assembled = (config) => new ArcanixAssembler().assemble(config);

async function bareParse(root) {
  await new MaterialModifier().prepareForExport(root);
  const start = performance.now();
  await new GLTFExporter().parseAsync(root, { binary: true, trs: true });
  return performance.now() - start;
}

// The export, and a bare parse of the scene exactly as it writes it (draw-on pieces and all),
// timed apart inside the same call.
async function animatedExport(root, timing, alsoWritten = false) {
  const exporter = new AnimationExporter(new GLTFExporter());
  let writtenMs = null;
  if (alsoWritten) {
    const write = exporter._write.bind(exporter);
    exporter._write = async (target, clips) => {
      const start = performance.now();
      await new GLTFExporter().parseAsync(target, { binary: true, trs: true });
      writtenMs = performance.now() - start;
      return write(target, clips);
    };
  }
  const start = performance.now();
  await exporter.exportGLB(root, timing);
  const total = performance.now() - start;
  return { ms: alsoWritten ? total - writtenMs : total, writtenMs };
}

async function measure(name, runs, warm = true) {
  const [make, timing, alsoWritten] = ALL[name];
  // One round to warm both sides, then the runs.
  if (warm) {
    await bareParse(assembled(make()));
    await animatedExport(assembled(make()), timing, alsoWritten);
  }
  const bare = [];
  const animated = [];
  const written = [];
  for (let run = 0; run < runs; run += 1) {
    bare.push(await bareParse(assembled(make())));
    const result = await animatedExport(assembled(make()), timing, alsoWritten);
    animated.push(result.ms);
    if (alsoWritten) written.push(result.writtenMs);
  }
  const row = {
    document: name,
    objects: census(assembled(make())).objects,
    timing: `${timing.duration} s at ${timing.fps.toFixed(2)}/s`,
    'bare ms': Math.round(median(bare)),
    'export ms': Math.round(median(animated)),
    'export min–max': spread(animated),
    ratio: +(median(animated) / median(bare)).toFixed(1),
  };
  if (alsoWritten) {
    row['bare as written ms'] = Math.round(median(written));
    row['ratio as written'] = +(median(animated) / median(written)).toFixed(1);
  }
  return row;
}

const quiet = (write) => (...args) => {
  if (typeof args[0] === 'string' && /^\[AnimationExporter\]|^GLTFExporter:/.test(args[0])) return;
  write(...args);
};
console.log = quiet(console.log);
const warnings = [];
console.warn = (...args) => warnings.push(args.join(' '));

const maxRssMB = () => Math.round(process.resourceUsage().maxRSS / 1024);

async function inChild(task, name) {
  if (task === 'time') {
    process.send({ ...(await measure(name, 1, false)), warnings: warnings.filter((w) => w.startsWith('[AnimationExporter]')) });
    return;
  }
  const [make, timing] = ALL[name];
  const root = assembled(make());
  const afterAssembly = maxRssMB();
  const start = performance.now();
  if (task === 'bare') await bareParse(root);
  else await animatedExport(root, timing);
  const result = { afterAssembly, peak: maxRssMB(), ms: Math.round(performance.now() - start) };
  if (process.send) process.send(result);
  else console.info(name, task, result);
}

function apart(task, name) {
  return new Promise((resolve, reject) => {
    const child = fork(new URL(import.meta.url).pathname, ['--child', task, name], { execArgv: ['--max-old-space-size=6144'] });
    let result = null;
    child.on('message', (message) => (result = message));
    child.on('exit', (code) => (result ? resolve(result) : reject(new Error(`${task} ${name} ended with ${code}`))));
  });
}

async function main() {
  const only = process.argv.includes('--only') ? process.argv[process.argv.indexOf('--only') + 1] : null;
  const rows = [];
  for (const name of Object.keys(SMALL)) if (!only || name === only) rows.push(await measure(name, RUNS));
  // The 30 s nested rings only on request: before this round it ran out of memory.
  for (const name of Object.keys(LARGE)) {
    if (only ? name !== only : name === 'nested rings 30 s / 120') continue;
    const row = await apart('time', name);
    const memory = await apart('animated', name);
    row['peak MB export'] = memory.peak;
    row['peak MB after assembly'] = memory.afterAssembly;
    rows.push(row);
  }
  console.info(`Node ${process.version}; small figures: median of ${RUNS} runs after one warm-up, large ones one run each`);
  const warned = rows.flatMap((row) => row.warnings ?? []);
  for (const row of rows) delete row.warnings;
  console.table(rows);
  for (const line of warned) console.info(line);
  const byName = new Map(rows.map((row) => [row.document, row]));
  const slow = byName.get('slow layers 30 s / 120');
  const spun = byName.get('slow layers + spinner 30 s / 120');
  if (slow && spun) console.info(`slow layers + spinner against without: ${(spun['export ms'] / slow['export ms']).toFixed(2)}x`);
}

const child = process.argv.indexOf('--child');
if (child >= 0) await inChild(process.argv[child + 1], process.argv[child + 2]);
else await main();
