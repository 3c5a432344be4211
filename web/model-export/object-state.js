import { resetAnimState } from '../assembler/index.js';
import { isDropTarget } from './bake.js';

// Calls `visit` with each material of the node; no list is made, as this runs over every node of
// large figures several times an export.
function eachMaterial(node, visit) {
  const material = node.material;
  if (!material) return;
  if (!Array.isArray(material)) {
    visit(material);
    return;
  }
  for (const one of material) if (one) visit(one);
}

// The nodes' transforms in one array of numbers, ten to a node, and the materials' opacities: a
// snapshot is put back several times an export, over every node of large figures.
export function captureObjectState(root) {
  const nodes = new Map();
  const list = [];
  const opacities = new Map();
  const materials = [];
  const keep = (material) => {
    opacities.set(material.uuid, material.opacity);
    materials.push(material);
  };
  root.traverse((node) => {
    nodes.set(node.uuid, list.length);
    list.push(node);
    eachMaterial(node, keep);
  });
  const transforms = new Float64Array(list.length * 10);
  for (let i = 0; i < list.length; i += 1) writeTransform(list[i], transforms, i * 10);
  const materialOpacity = materials.map((material) => material.opacity);
  return { nodes, list, transforms, opacities, materials, materialOpacity };
}

export function materialOpacities(root) {
  const opacities = new Map();
  const keep = (material) => {
    if (!opacities.has(material)) opacities.set(material, material.opacity);
  };
  root.traverse((node) => eachMaterial(node, keep));
  return opacities;
}

// Every material takes the larger of its opacity now and the one it had in `before`.
export function raiseOpacities(root, before) {
  const raise = (material) => {
    if (before.has(material) && before.get(material) > material.opacity) material.opacity = before.get(material);
  };
  root.traverse((node) => eachMaterial(node, raise));
}

export function writeOpacities(root, opacities) {
  const write = (material) => {
    if (opacities.has(material)) material.opacity = opacities.get(material);
  };
  root.traverse((node) => eachMaterial(node, write));
}

function writeTransform(node, target, offset) {
  const { position: p, quaternion: q, scale: s } = node;
  target[offset] = p.x;
  target[offset + 1] = p.y;
  target[offset + 2] = p.z;
  target[offset + 3] = q.x;
  target[offset + 4] = q.y;
  target[offset + 5] = q.z;
  target[offset + 6] = q.w;
  target[offset + 7] = s.x;
  target[offset + 8] = s.y;
  target[offset + 9] = s.z;
}

function readTransform(node, source, offset) {
  node.position.fromArray(source, offset);
  node.quaternion.fromArray(source, offset + 3);
  node.scale.fromArray(source, offset + 7);
}

// Every node's transform as it is now, and the function that puts it back, also on nodes that
// have left the tree since (lines replaced by stand-ins that share their transforms). Kept in one
// array of numbers: it lives as long as the root.
export function keepTransforms(root) {
  const nodes = [];
  root.traverse((node) => nodes.push(node));
  const kept = new Float64Array(nodes.length * 10);
  for (let i = 0; i < nodes.length; i += 1) writeTransform(nodes[i], kept, i * 10);
  return () => {
    for (let i = 0; i < nodes.length; i += 1) readTransform(nodes[i], kept, i * 10);
  };
}

// Nodes added after the snapshot (the draw-on pieces) are left as they are, as are nodes that
// have left the tree since. Between bakes, which read only local transforms, the world matrices
// may be left as they are too.
export function resetObjectState(root, snapshot, { updateWorld = true } = {}) {
  const { nodes, transforms, opacities } = snapshot;
  const put = (material) => {
    const opacity = opacities.get(material.uuid);
    if (opacity !== undefined) material.opacity = opacity;
  };
  root.traverse((node) => {
    const index = nodes.get(node.uuid);
    if (index === undefined) return;
    readTransform(node, transforms, index * 10);
    if (node.material) eachMaterial(node, put);
  });
  if (updateWorld) root.updateMatrixWorld(true);
}

// The same for a tree that has kept the nodes of its snapshot and gained none: without a walk or
// a lookup a node.
export function resetSnapshotNodes(snapshot) {
  const { list, transforms, materials, materialOpacity } = snapshot;
  for (let i = 0; i < list.length; i += 1) readTransform(list[i], transforms, i * 10);
  for (let i = 0; i < materials.length; i += 1) materials[i].opacity = materialOpacity[i];
}

// The part of a snapshot that holds the transforms of the given nodes only, and every material:
// where nothing else can have moved, putting it back puts the whole snapshot back.
export function snapshotPart(snapshot, nodes) {
  const list = [];
  const transforms = [];
  for (const node of nodes) {
    const index = snapshot.nodes.get(node.uuid);
    if (index === undefined || snapshot.list[index] !== node) continue;
    list.push(node);
    for (let k = 0; k < 10; k += 1) transforms.push(snapshot.transforms[index * 10 + k]);
  }
  return { ...snapshot, list, transforms: Float64Array.from(transforms) };
}

// Rotations and orbits advance by the step since their previous call: after this the next
// pose call behaves like the first one after assembly.
export function resetAnimationUserData(root) {
  root.traverse((node) => {
    const records = node.userData?._animStates;
    if (Array.isArray(records)) for (const record of records) if (record) resetAnimState(record);
    if (node.geometry?.setDrawRange) node.geometry.setDrawRange(0, Infinity);
  });
}

// The same reset for a tree that keeps its nodes meanwhile, as a function: the records and
// geometries are found once, not on every call.
export function animationResetter(root) {
  const records = [];
  const geometries = [];
  root.traverse((node) => {
    const kept = node.userData?._animStates;
    if (Array.isArray(kept)) for (const record of kept) if (record) records.push(record);
    if (node.geometry?.setDrawRange) geometries.push(node.geometry);
  });
  return () => {
    for (const record of records) resetAnimState(record);
    for (const geometry of geometries) geometry.setDrawRange(0, Infinity);
  };
}

export function detachDropTargets(root) {
  const detached = [];
  root.traverse((node) => {
    if (isDropTarget(node) && node.parent) detached.push({ node, parent: node.parent });
  });
  for (const { node, parent } of detached) parent.remove(node);
  return () => {
    for (const { node, parent } of detached) parent.add(node);
  };
}
