// Assembly and per-frame cost of each built-in preset against a fair floor, measured in the same
// run: the same scene graph made directly. The floor makes the same object classes in the same
// tree, geometries with the same attributes (names, array types, item sizes, counts, index),
// each vertex computed with a cosine and a sine (line distances with a square root), materials
// of the same classes from literals of the same settings, and the same transforms and draw
// orders. What the assembler costs above it is its own walking, theming, registering and the
// generators' extra work. Shared by the Node runner (bench/assemble.js) and its Chromium page.
import { BufferAttribute, BufferGeometry } from 'three';
import { ArcanixAssembler } from '../web/assembler/index.js';
import { normalizeConfigArcanixs } from '../web/model/index.js';
import { disposeObjectTree as dispose } from '../web/viewer/dispose.js';

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const MATERIAL_FIELDS = [
  'transparent',
  'opacity',
  'blending',
  'depthWrite',
  'side',
  'forceSinglePass',
  'colorWrite',
  'stencilWrite',
  'stencilRef',
  'stencilFunc',
  'stencilFail',
  'stencilZFail',
  'stencilZPass',
  'visible',
];

function geometryPlan(geometry) {
  return {
    attributes: Object.entries(geometry.attributes).map(([name, attribute]) => ({
      name,
      ArrayType: attribute.array.constructor,
      itemSize: attribute.itemSize,
      count: attribute.count,
    })),
    index: geometry.index && { ArrayType: geometry.index.array.constructor, count: geometry.index.count },
  };
}

function materialPlan(material) {
  const plan = { Type: material.constructor, color: material.color?.clone(), fields: {} };
  for (const field of MATERIAL_FIELDS) plan.fields[field] = material[field];
  if (material.isLineDashedMaterial) Object.assign(plan.fields, { dashSize: material.dashSize, gapSize: material.gapSize });
  return plan;
}

// A plan of the assembled tree, read once outside the timings. Shared geometries and materials
// (particle dots) stay shared.
export function planOf(root) {
  const geometries = new Map();
  const materials = new Map();
  const visit = (node) => {
    const plan = {
      Type: node.constructor,
      position: node.position.toArray(),
      rotation: [node.rotation.x, node.rotation.y, node.rotation.z],
      scale: node.scale.toArray(),
      renderOrder: node.renderOrder,
      layerId: node.userData.layerId,
      children: node.children.map(visit),
    };
    if (node.geometry) {
      if (!geometries.has(node.geometry)) geometries.set(node.geometry, { id: geometries.size, ...geometryPlan(node.geometry) });
      plan.geometry = geometries.get(node.geometry);
    }
    if (node.material) {
      if (!materials.has(node.material)) materials.set(node.material, { id: materials.size, ...materialPlan(node.material) });
      plan.material = materials.get(node.material);
    }
    return plan;
  };
  return visit(root);
}

function fillAttribute(name, array, itemSize, count) {
  if (name === 'position') {
    for (let i = 0; i < count; i += 1) {
      const a = i * 0.01;
      array[i * itemSize] = Math.cos(a);
      array[i * itemSize + 1] = Math.sin(a);
    }
  } else if (name === 'lineDistance') {
    let total = 0;
    for (let i = 0; i < count; i += 1) {
      total += Math.sqrt(i * 0.5);
      array[i] = total;
    }
  } else if (name === 'normal') {
    for (let i = 0; i < count; i += 1) array[i * itemSize + 2] = 1;
  } else {
    for (let i = 0; i < count * itemSize; i += 1) array[i] = (i & 7) * 0.125;
  }
}

function makeGeometry(plan) {
  const geometry = new BufferGeometry();
  for (const { name, ArrayType, itemSize, count } of plan.attributes) {
    const array = new ArrayType(count * itemSize);
    fillAttribute(name, array, itemSize, count);
    geometry.setAttribute(name, new BufferAttribute(array, itemSize));
  }
  if (plan.index) {
    const index = new plan.index.ArrayType(plan.index.count);
    for (let i = 0; i < index.length; i += 1) index[i] = i;
    geometry.setIndex(new BufferAttribute(index, 1));
  }
  return geometry;
}

function makeMaterial(plan) {
  const f = plan.fields;
  const material = new plan.Type({
    transparent: f.transparent,
    opacity: f.opacity,
    blending: f.blending,
    depthWrite: f.depthWrite,
    side: f.side,
    forceSinglePass: f.forceSinglePass,
  });
  if (plan.color) material.color.copy(plan.color);
  material.colorWrite = f.colorWrite;
  material.stencilWrite = f.stencilWrite;
  material.stencilRef = f.stencilRef;
  material.stencilFunc = f.stencilFunc;
  material.stencilFail = f.stencilFail;
  material.stencilZFail = f.stencilZFail;
  material.stencilZPass = f.stencilZPass;
  material.visible = f.visible;
  if (f.dashSize !== undefined) {
    material.dashSize = f.dashSize;
    material.gapSize = f.gapSize;
  }
  return material;
}

export function buildFloor(plan) {
  const geometries = new Map();
  const materials = new Map();
  const build = (node) => {
    let object;
    if (node.geometry) {
      if (!geometries.has(node.geometry.id)) geometries.set(node.geometry.id, makeGeometry(node.geometry));
      if (!materials.has(node.material.id)) materials.set(node.material.id, makeMaterial(node.material));
      object = new node.Type(geometries.get(node.geometry.id), materials.get(node.material.id));
    } else {
      object = new node.Type();
    }
    object.position.fromArray(node.position);
    object.rotation.set(node.rotation[0], node.rotation[1], node.rotation[2]);
    object.scale.fromArray(node.scale);
    object.renderOrder = node.renderOrder;
    if (node.layerId !== undefined) object.userData.layerId = node.layerId;
    for (const child of node.children) object.add(build(child));
    return object;
  };
  return build(plan);
}

function timeIt(fn) {
  const start = performance.now();
  const result = fn();
  return [performance.now() - start, result];
}

function countSpirographs(layers) {
  let count = 0;
  for (const layer of layers ?? []) {
    if (layer.visible !== false && layer.type === 'Shape' && layer.style === 'Spirograph') count += 1;
    count += countSpirographs(layer.children);
  }
  return count;
}

// Rows of medians per preset; assembly and floor alternate, so both meet the same collector
// and machine load.
export function measureAssembly(presets, { runs = 40, warmup = 5, frames = 600 } = {}) {
  const silence = console.warn;
  console.warn = () => {}; // three.js colour-space notices are not what is measured here
  const rows = [];
  try {
    for (const [key, preset] of Object.entries(presets)) {
      const config = normalizeConfigArcanixs(structuredClone(preset));
      const assembler = new ArcanixAssembler();
      const sample = assembler.assemble(config);
      const plan = planOf(sample);
      let objects = 0;
      sample.traverse(() => {
        objects += 1;
      });
      dispose(sample);
      const assembleTimes = [];
      const floorTimes = [];
      for (let run = 0; run < runs + warmup; run += 1) {
        const [took, root] = timeIt(() => assembler.assemble(config));
        dispose(root);
        const [floorTook, floorRoot] = timeIt(() => buildFloor(plan));
        dispose(floorRoot);
        if (run >= warmup) {
          assembleTimes.push(took);
          floorTimes.push(floorTook);
        }
      }
      const root = assembler.assemble(config);
      // A browser's clock is too coarse for one call, so this is a mean over the block.
      const [animateMs] = timeIt(() => {
        for (let frame = 0; frame < frames; frame += 1) root.userData.onAnimate(frame / 60);
      });
      dispose(root);
      const assembleMs = median(assembleTimes);
      const floorMs = median(floorTimes);
      rows.push({
        preset: key,
        objects,
        spirographs: countSpirographs(config.layers),
        animations: assembler.animations.length,
        'assemble ms': Number(assembleMs.toFixed(3)),
        'floor ms': Number(floorMs.toFixed(3)),
        'assemble/floor': Number((assembleMs / floorMs).toFixed(2)),
        'onAnimate µs (mean)': Number(((animateMs / frames) * 1000).toFixed(1)),
      });
    }
  } finally {
    console.warn = silence;
  }
  return rows;
}
