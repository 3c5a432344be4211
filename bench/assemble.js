// Assembly and per-frame cost of each built-in preset, against a floor measured in the same run:
// creating as many geometries (with the same vertex counts), materials and objects directly.
// Run: node bench/assemble.js [assemblies per preset, default 40]
import { performance } from 'node:perf_hooks';
import { BufferAttribute, BufferGeometry, Group, Mesh, MeshBasicMaterial } from 'three';
import { ArcanixAssembler } from '../web/assembler/index.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../web/model/index.js';

const RUNS = Number(process.argv[2]) || 40;
const FRAMES = 600;
const WARMUP = 5;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function dispose(root) {
  root.traverse((node) => {
    node.geometry?.dispose();
    const materials = Array.isArray(node.material) ? node.material : [node.material];
    for (const material of materials) material?.dispose();
  });
}

function census(root) {
  const geometries = new Set();
  const materials = new Set();
  let objects = 0;
  root.traverse((node) => {
    objects += 1;
    if (node.geometry) geometries.add(node.geometry);
    const list = Array.isArray(node.material) ? node.material : [node.material];
    for (const material of list) if (material) materials.add(material);
  });
  const vertexCounts = [...geometries].map((g) => g.attributes.position?.count ?? 0);
  return { objects, materials: materials.size, vertexCounts };
}

function buildFloor({ objects, materials, vertexCounts }) {
  const root = new Group();
  const made = [];
  for (const count of vertexCounts) {
    const geometry = new BufferGeometry();
    geometry.setAttribute('position', new BufferAttribute(new Float32Array(count * 3), 3));
    made.push(geometry);
  }
  const mats = Array.from({ length: materials }, () => new MeshBasicMaterial({ transparent: true }));
  for (let i = 0; i < objects; i += 1) {
    root.add(new Mesh(made[i % Math.max(1, made.length)], mats[i % Math.max(1, mats.length)]));
  }
  return root;
}

function timeIt(fn) {
  const start = performance.now();
  const result = fn();
  return [performance.now() - start, result];
}

const silence = console.warn;
console.warn = () => {}; // three.js colour-space notices are not what is measured here

const rows = [];
for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
  const config = normalizeConfigArcanixs(structuredClone(preset));
  const assembler = new ArcanixAssembler();
  const assembleTimes = [];
  const floorTimes = [];
  let shape = null;
  for (let run = 0; run < RUNS + WARMUP; run += 1) {
    const [took, root] = timeIt(() => assembler.assemble(config));
    shape ??= census(root);
    dispose(root);
    const [floorTook, floorRoot] = timeIt(() => buildFloor(shape));
    dispose(floorRoot);
    if (run >= WARMUP) {
      assembleTimes.push(took);
      floorTimes.push(floorTook);
    }
  }
  const root = assembler.assemble(config);
  const frameTimes = [];
  for (let frame = 0; frame < FRAMES; frame += 1) {
    const [took] = timeIt(() => root.userData.onAnimate(frame / 60));
    frameTimes.push(took);
  }
  dispose(root);
  const assembleMs = median(assembleTimes);
  const floorMs = median(floorTimes);
  rows.push({
    preset: key,
    objects: shape.objects,
    animations: assembler.animations.length,
    'assemble ms': assembleMs.toFixed(3),
    'floor ms': floorMs.toFixed(3),
    'assemble/floor': (assembleMs / floorMs).toFixed(2),
    'onAnimate µs': (median(frameTimes) * 1000).toFixed(1),
  });
}
console.warn = silence;
console.log(`${RUNS} assemblies per preset (after ${WARMUP} warm-up), ${FRAMES} frames of onAnimate; medians`);
console.table(rows);
