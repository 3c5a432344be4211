// Times every component builder at the editor's default parameters and at the
// largest values its sliders allow, against the floor of building a bare
// BufferGeometry with the same number of vertices. Run: npm run bench:generators
// Optional argument: runs per case (default 200).
import { performance } from 'node:perf_hooks';
import { BufferAttribute, BufferGeometry, Color } from 'three';
import { COMPONENT_FACTORIES } from '../web/generators/index.js';

const RUNS = Math.max(5, Number(process.argv[2]) || 200);
const WARMUP = Math.ceil(RUNS / 10);
const TWO_PI = Math.PI * 2;
const color = new Color(0.3, 0.9, 1.2);

// Arguments in the order the assembler passes them, from the editor's params.
const CASES = {
  Group_Container: { defaults: [], largest: [] },
  Ring_Band: {
    defaults: [0.6, 0.8, color, 0.4, 0, TWO_PI, false, 0.1, 0.05],
    largest: [3, 3.5, color, 1, TWO_PI, TWO_PI, false, 0.5, 0.5],
  },
  Ring_Double: {
    defaults: [0.8, color, { lineWidth: 0.015, gapWidth: 0.04, arcStart: 0, arcAngle: TWO_PI }],
    largest: [3, color, { lineWidth: 0.15, gapWidth: 0.3, arcStart: TWO_PI, arcAngle: TWO_PI }],
  },
  Ring_Ornate: {
    defaults: [0.8, color, { lineWidth: 0.015, gapWidth: 0.04, tickCount: 36, arcStart: 0, arcAngle: TWO_PI }],
    largest: [3, color, { lineWidth: 0.15, gapWidth: 0.3, tickCount: 120, arcStart: TWO_PI, arcAngle: TWO_PI }],
  },
  Ring_Segmented: {
    defaults: [0.8, color, { segments: 8, arcFraction: 0.7, lineWidth: 0.02, arcStart: 0 }],
    largest: [3, color, { segments: 32, arcFraction: 0.99, lineWidth: 0.15, arcStart: TWO_PI }],
  },
  Shape_Polygon: {
    defaults: [0.6, 6, color, 0, false, 0.1, 0.05, 0],
    largest: [2.5, 128, color, TWO_PI, false, 0.5, 0.5, 1],
  },
  Shape_Circle: {
    defaults: [0.6, 64, color, 0, false, 0.1, 0.05, 0],
    largest: [2.5, 64, color, TWO_PI, false, 0.5, 0.5, 1],
  },
  Shape_Hexagram: { defaults: [0.6, color, 3, false, 0.1, 0.05], largest: [2.5, color, 12, false, 0.5, 0.5] },
  Shape_Pentagram: { defaults: [0.6, color, 5, 2, false, 0.1, 0.05], largest: [2.5, color, 15, 7, false, 0.5, 0.5] },
  Shape_Flower: { defaults: [0.8, color, 6, false, 0.1, 0.05], largest: [2.5, color, 16, false, 0.5, 0.5] },
  Shape_Spirograph: {
    defaults: [0.8, 0.2, 0.4, color, 360, false, 0.1, 0.05],
    largest: [2.5, 1.5, 1.5, color, 720, false, 0.5, 0.5],
  },
  Rune_Ring: { defaults: [0.9, 24, color, 42], largest: [3, 120, color, 9999] },
  Rune_Bits: { defaults: [0.9, 24, color], largest: [3, 120, color] },
  Rune_Box: { defaults: [0.9, 24, color, 42], largest: [3, 120, color, 9999] },
  Effect_Particles: { defaults: [1.1, 60, color, 0.02], largest: [3, 120, color, 0.2] },
  Effect_Aura: { defaults: [0.95, color, 0.28], largest: [3, color, 1] },
  Effect_Core: { defaults: [0.12, color], largest: [2, color] },
  Effect_MaskCircle: { defaults: [0.6, color, 0.25], largest: [3, color, 1] },
  Effect_LightPillar: { defaults: [3, 0.5, color, 0.8, 2], largest: [20, 8, color, 1, 2] },
  Effect_BurstRays: { defaults: [8, 1.5, 0.15, color, 0.7], largest: [24, 5, 1, color, 1] },
  Effect_RisingOrbs: { defaults: [6, 0.8, 0.06, color], largest: [20, 3, 0.5, color] },
};

function dispose(object) {
  object.traverse((node) => {
    node.geometry?.dispose();
    node.material?.dispose();
  });
}

// Shared geometries (particle dots) count once: that is what was allocated.
function vertexCount(object) {
  const geometries = new Set();
  object.traverse((node) => {
    if (node.geometry) geometries.add(node.geometry);
  });
  let count = 0;
  for (const geometry of geometries) count += geometry.attributes.position.count;
  return count;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function timed(make, release) {
  const start = performance.now();
  const made = make();
  const elapsed = performance.now() - start;
  release(made);
  return elapsed;
}

function bareGeometry(vertices) {
  return new BufferGeometry().setAttribute('position', new BufferAttribute(new Float32Array(vertices * 3), 3));
}

// Build and floor alternate, so both meet the same collector and machine load.
function measure(build, args, vertices) {
  const builds = [];
  const floors = [];
  for (let i = 0; i < WARMUP + RUNS; i++) {
    const ms = timed(() => build(...args), dispose);
    const floor = timed(() => bareGeometry(vertices), (geometry) => geometry.dispose());
    if (i >= WARMUP) {
      builds.push(ms);
      floors.push(floor);
    }
  }
  return { ms: median(builds), floor: median(floors) };
}

const rows = [];
for (const [key, { defaults, largest }] of Object.entries(CASES)) {
  const build = COMPONENT_FACTORIES[key];
  for (const [label, args] of [['defaults', defaults], ['largest', largest]]) {
    const sample = build(...args);
    const vertices = vertexCount(sample);
    dispose(sample);
    const { ms, floor } = measure(build, args, vertices);
    rows.push({ key, label, vertices, ms, floor, ratio: ms / floor });
  }
}

const pad = (text, width) => String(text).padEnd(width);
const num = (value, digits) => value.toFixed(digits).padStart(10);
console.log(`generator builds, median of ${RUNS} runs each (ms); floor = bare BufferGeometry of the same vertex count`);
console.log(`${pad('component key', 20)}${pad('params', 10)}${'vertices'.padStart(9)}${'build ms'.padStart(10)}${'floor ms'.padStart(10)}${'ratio'.padStart(10)}`);
for (const { key, label, vertices, ms, floor, ratio } of rows) {
  console.log(`${pad(key, 20)}${pad(label, 10)}${String(vertices).padStart(9)}${num(ms, 4)}${num(floor, 4)}${num(ratio, 1)}`);
}
