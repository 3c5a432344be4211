import { resetAnimState } from '../assembler/index.js';
import { isDropTarget } from './bake.js';

function materialsOf(node) {
  const material = node.material;
  if (!material) return [];
  return (Array.isArray(material) ? material : [material]).filter(Boolean);
}

export function captureObjectState(root) {
  const nodes = new Map();
  const opacities = new Map();
  root.traverse((node) => {
    nodes.set(node.uuid, {
      position: node.position.clone(),
      quaternion: node.quaternion.clone(),
      scale: node.scale.clone(),
    });
    for (const material of materialsOf(node)) opacities.set(material.uuid, material.opacity);
  });
  return { nodes, opacities };
}

export function materialOpacities(root) {
  const opacities = new Map();
  root.traverse((node) => {
    for (const material of materialsOf(node)) if (!opacities.has(material)) opacities.set(material, material.opacity);
  });
  return opacities;
}

// Every material takes the larger of its opacity now and the one it had in `before`.
export function raiseOpacities(root, before) {
  root.traverse((node) => {
    for (const material of materialsOf(node)) {
      if (before.has(material) && before.get(material) > material.opacity) material.opacity = before.get(material);
    }
  });
}

export function writeOpacities(root, opacities) {
  root.traverse((node) => {
    for (const material of materialsOf(node)) if (opacities.has(material)) material.opacity = opacities.get(material);
  });
}

// Every node's transform as it is now, and the function that puts it back, also on nodes that
// have left the tree since (lines replaced by stand-ins that share their transforms).
export function keepTransforms(root) {
  const kept = [];
  root.traverse((node) => {
    kept.push({ node, position: node.position.clone(), quaternion: node.quaternion.clone(), scale: node.scale.clone() });
  });
  return () => {
    for (const { node, position, quaternion, scale } of kept) {
      node.position.copy(position);
      node.quaternion.copy(quaternion);
      node.scale.copy(scale);
    }
  };
}

// Nodes added after the snapshot (the draw-on pieces) are left as they are.
export function resetObjectState(root, snapshot) {
  root.traverse((node) => {
    const saved = snapshot.nodes.get(node.uuid);
    if (!saved) return;
    node.position.copy(saved.position);
    node.quaternion.copy(saved.quaternion);
    node.scale.copy(saved.scale);
    for (const material of materialsOf(node)) {
      if (snapshot.opacities.has(material.uuid)) material.opacity = snapshot.opacities.get(material.uuid);
    }
  });
  root.updateMatrixWorld(true);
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
