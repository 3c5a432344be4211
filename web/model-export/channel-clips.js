// Pose functions that keep one channel of the scene's animation: they pose everything, then put
// back every other property as it was when the wrapper was made.

export function isEligibleNode(node) {
  return node.isMesh === true || node.isGroup === true || node.isLine === true;
}

function snapshotEligible(root, fields) {
  const snapshot = new Map();
  root.traverse((node) => {
    if (!isEligibleNode(node)) return;
    const saved = {};
    for (const field of fields) saved[field] = node[field].clone();
    snapshot.set(node.uuid, saved);
  });
  return snapshot;
}

function channelWrapper(root, pose, fields) {
  const snapshot = snapshotEligible(root, fields);
  return (time) => {
    pose(time);
    root.traverse((node) => {
      const saved = snapshot.get(node.uuid);
      if (!saved) return;
      for (const field of fields) node[field].copy(saved[field]);
    });
  };
}

export function createRotateOnlyAnimate(root, pose) {
  return channelWrapper(root, pose, ['position', 'scale']);
}

export function createOrbitOnlyAnimate(root, pose) {
  return channelWrapper(root, pose, ['quaternion', 'scale']);
}

export function createScaleOnlyAnimate(root, pose) {
  return channelWrapper(root, pose, ['position', 'quaternion']);
}

export function entranceRecords(node) {
  const records = node.userData?._animStates;
  return Array.isArray(records) ? records.filter((record) => record && 'containerAnimType' in record) : [];
}

function someRecord(root, test) {
  let found = false;
  root.traverse((node) => {
    if (!found && entranceRecords(node).some(test)) found = true;
  });
  return found;
}

// An orbit entrance never ends and is no entrance that moves the circle in.
const NOT_MOVING = ['none', 'orbit', 'fadeIn', 'drawOn'];

export function hasContainerAnimation(root) {
  return someRecord(root, (record) => !NOT_MOVING.includes(record.containerAnimType));
}

export function hasFadeInAnimation(root) {
  return someRecord(root, (record) => record.containerAnimType === 'fadeIn');
}

export function hasDrawOnAnimation(root) {
  return someRecord(root, (record) => record.containerAnimType === 'drawOn');
}

export function createContainerMoveOnlyAnimate(root, pose) {
  return hasContainerAnimation(root) ? createOrbitOnlyAnimate(root, pose) : null;
}

// Nodes holding an entrance of the given kind, each with its first such record.
export function nodesWithEntrance(root, type) {
  const found = [];
  root.traverse((node) => {
    const record = entranceRecords(node).find((r) => r.containerAnimType === type);
    if (record) found.push({ node, record });
  });
  return found;
}
