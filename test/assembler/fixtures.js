// Small document builders for the assembler tests: only the fields a test cares about.
import { ArcanixAssembler } from '../../web/assembler/index.js';

let counter = 0;

export function layer(type, style, params = {}, extra = {}) {
  counter += 1;
  return { id: `${style.toLowerCase()}-${counter}`, type, style, visible: true, params, ...extra };
}

export const band = (extra = {}, params = {}) => layer('Ring', 'Band', { innerRadius: 0.6, outerRadius: 0.8, opacity: 0.4, ...params }, extra);
export const core = (extra = {}, params = {}) => layer('Effect', 'Core', { radius: 0.2, ...params }, extra);
export const mask = (extra = {}, params = {}) => layer('Effect', 'MaskCircle', { radius: 0.5, ...params }, extra);
export const runeRing = (extra = {}, params = {}) => layer('Rune', 'Ring', { radius: 0.9, count: 4, ...params }, extra);

export function circle(children = [], extra = {}) {
  counter += 1;
  return { id: `arcanix-${counter}`, type: 'Group', style: 'Container', visible: true, params: {}, children, ...extra };
}

export function doc(layers, extra = {}) {
  return { speed: 1, layers, ...extra };
}

export function assemble(config) {
  const assembler = new ArcanixAssembler();
  const root = assembler.assemble(config);
  return { assembler, root, animate: (t) => root.userData.onAnimate(t) };
}

// Layer objects of the root in depth-first order, repeat copies included.
export function layerObjects(root, id) {
  const found = [];
  root.traverse((node) => {
    if (node.userData.layerId === id) found.push(node);
  });
  return found;
}

export function layerObject(root, id) {
  const [object] = layerObjects(root, id);
  if (!object) throw new Error(`no object for layer ${id}`);
  return object;
}

export function firstMaterial(object) {
  let material = null;
  object.traverse((node) => {
    if (!material && node.material) material = node.material;
  });
  return material;
}
