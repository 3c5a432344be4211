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

export function captureObjectState(root) {
  const nodes = new Map();
  const opacities = new Map();
  const keep = (material) => opacities.set(material.uuid, material.opacity);
  root.traverse((node) => {
    nodes.set(node.uuid, {
      position: node.position.clone(),
      quaternion: node.quaternion.clone(),
      scale: node.scale.clone(),
    });
    eachMaterial(node, keep);
  });
  return { nodes, opacities };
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

// Every node's transform as it is now, and the function that puts it back, also on nodes that
// have left the tree since (lines replaced by stand-ins that share their transforms). Kept in one
// array of numbers: it lives as long as the root.
export function keepTransforms(root) {
  const nodes = [];
  root.traverse((node) => nodes.push(node));
  const kept = new Float64Array(nodes.length * 10);
  nodes.forEach((node, i) => {
    node.position.toArray(kept, i * 10);
    node.quaternion.toArray(kept, i * 10 + 3);
    node.scale.toArray(kept, i * 10 + 7);
  });
  return () => {
    nodes.forEach((node, i) => {
      node.position.fromArray(kept, i * 10);
      node.quaternion.fromArray(kept, i * 10 + 3);
      node.scale.fromArray(kept, i * 10 + 7);
    });
  };
}

// Nodes added after the snapshot (the draw-on pieces) are left as they are. Between bakes, which
// read only local transforms, the world matrices may be left as they are too.
export function resetObjectState(root, snapshot, { updateWorld = true } = {}) {
  const { nodes, opacities } = snapshot;
  const put = (material) => {
    const opacity = opacities.get(material.uuid);
    if (opacity !== undefined) material.opacity = opacity;
  };
  root.traverse((node) => {
    const saved = nodes.get(node.uuid);
    if (!saved) return;
    node.position.copy(saved.position);
    node.quaternion.copy(saved.quaternion);
    node.scale.copy(saved.scale);
    if (node.material) eachMaterial(node, put);
  });
  if (updateWorld) root.updateMatrixWorld(true);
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
