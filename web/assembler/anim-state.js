// Animation state records. The record holds exactly its documented fields; the values it started
// with ride along as a non-enumerable `_initialState`, so JSON copies and glTF extras stay clean
// while a model export can put the record back between bakes.

function keepInitialState(record) {
  Object.defineProperty(record, '_initialState', { value: Object.freeze({ ...record }), enumerable: false });
  return record;
}

export function createMotionState(orbitPhase) {
  return keepInitialState({ rotateAngle: 0, orbitAngle: orbitPhase, lastTime: null });
}

export function createEntranceState(fields) {
  return keepInitialState({ ...fields });
}

export function pushAnimState(object, record) {
  if (!Array.isArray(object.userData._animStates)) object.userData._animStates = [];
  object.userData._animStates.push(record);
}

// Puts a record back to its starting values: the next call then behaves like the first one.
export function resetAnimState(record) {
  const initial = record._initialState;
  if (initial) {
    for (const field of ['rotateAngle', 'orbitAngle', 'lastTime', 'containerAnimCompleted']) {
      if (Object.hasOwn(initial, field)) record[field] = initial[field];
    }
    return;
  }
  if ('rotateAngle' in record) record.rotateAngle = 0;
  if ('orbitAngle' in record) record.orbitAngle = 0;
  if ('containerAnimCompleted' in record) record.containerAnimCompleted = false;
  record.lastTime = null;
}
