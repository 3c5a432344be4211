// The deepest chain of objects each of three.js's recursive walks (and the engine's own JSON
// functions) gets through before the call stack runs out. Shared by bench/scene-depth.mjs, which
// runs it in Node and, through test/pages/scene-depth.html, in headless Chromium.

// A chain of `depth` objects, each the only child of the one above; every 16th is a small mesh,
// as a figure's layer objects hold meshes and lines, so the renderer and the exporter have work.
function objectChain(THREE, depth) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute([0, 0, 0, 1, 0, 0, 0, 1, 0], 3));
  const material = new THREE.MeshBasicMaterial();
  const root = new THREE.Group();
  let at = root;
  for (let level = 2; level <= depth; level += 1) {
    const next = level % 16 === 0 ? new THREE.Mesh(geometry, material) : new THREE.Group();
    at.add(next);
    at = next;
  }
  return root;
}

// A layer chain as a document holds it: a record, its `children` array, the next record.
function recordChain(depth) {
  let record = { id: `c${depth}`, type: 'Group', style: 'Container', children: [] };
  for (let level = depth - 1; level >= 1; level -= 1) record = { id: `c${level}`, type: 'Group', style: 'Container', children: [record] };
  return record;
}

const isStackOverflow = (error) => error instanceof RangeError;

// Whether the walk runs out of stack at this depth; other errors are the probe's own faults.
async function overflows(walk, make, depth) {
  const subject = make(depth);
  try {
    await walk(subject);
    return false;
  } catch (error) {
    if (isStackOverflow(error)) return true;
    throw error;
  }
}

// The largest depth that still passes, found by doubling and then halving to within 0.5 %.
async function deepestPassing(walk, make, ceiling) {
  let passes = 16;
  let fails = 32;
  while (!(await overflows(walk, make, fails))) {
    passes = fails;
    fails *= 2;
    if (fails > ceiling) return { depth: passes, bounded: false };
  }
  while (fails - passes > Math.max(4, passes / 200)) {
    const middle = Math.floor((passes + fails) / 2);
    if (await overflows(walk, make, middle)) fails = middle;
    else passes = middle;
  }
  return { depth: passes, bounded: true };
}

// `renderer` and `camera` (a WebGL renderer where there is one) add the renderer's walk.
export function sceneWalks({ THREE, GLTFExporter, renderer, camera }) {
  const walks = {
    'Object3D.updateMatrixWorld': (root) => root.updateMatrixWorld(true),
    'Object3D.updateWorldMatrix': (root) => root.updateWorldMatrix(true, true),
    'Object3D.traverse': (root) => root.traverse(() => {}),
    'Box3.setFromObject': (root) => new THREE.Box3().setFromObject(root),
    'Box3.setFromObject (precise)': (root) => new THREE.Box3().setFromObject(root, true),
    'GLTFExporter.parse (binary)': (root) =>
      new Promise((done, failed) => new GLTFExporter().parse(root, done, failed, { binary: true })),
  };
  if (renderer) {
    walks['WebGLRenderer.render (projectObject)'] = (root) => {
      const scene = new THREE.Scene();
      // The matrices stay as they are, so only the renderer's own walk is measured.
      scene.matrixWorldAutoUpdate = false;
      scene.add(root);
      renderer.render(scene, camera);
    };
  }
  return walks;
}

export const jsonWalks = {
  'JSON.stringify': (record) => JSON.stringify(record),
  'JSON.stringify, indent 2': (record) => JSON.stringify(record, null, 2),
  'JSON.parse': (text) => JSON.parse(text),
};

// The assembler's own build, one recursion a level, with the depth limit out of the way (a start
// depth of -Infinity never reaches it). Each level is a ring, as a figure's layers draw.
function assemblerBuild(ArcanixAssembler) {
  return (layer) => {
    const assembler = new ArcanixAssembler();
    const theme = assembler._resolveLayerTheme(null, null);
    assembler._buildLayerObjects(layer, theme, { maskRenderOrder: 0, contentRenderOrder: 0, activeMaskRef: 0 }, -Infinity);
  };
}

function ringChain(depth) {
  let record = { id: `r${depth}`, type: 'Ring', style: 'Band', params: {}, animation: { rotateSpeed: 0.1 }, children: [] };
  for (let level = depth - 1; level >= 1; level -= 1) {
    record = { id: `r${level}`, type: 'Ring', style: 'Band', params: {}, animation: { rotateSpeed: 0.1 }, children: [record] };
  }
  return record;
}

// Depths in objects (scene walks), in layers (the assembler) and in layer records (JSON: a
// record and its array each nest). `context.ArcanixAssembler` adds the assembler's build.
export async function measureDepths(context, ceiling = 1 << 17) {
  const results = {};
  if (context.ArcanixAssembler) {
    results['ArcanixAssembler build (layers)'] = await deepestPassing(assemblerBuild(context.ArcanixAssembler), ringChain, 1 << 15);
  }
  for (const [name, walk] of Object.entries(sceneWalks(context))) {
    results[name] = await deepestPassing(walk, (depth) => objectChain(context.THREE, depth), ceiling);
  }
  for (const [name, walk] of Object.entries(jsonWalks)) {
    // JSON.parse gets the text of a record chain made without recursion.
    const make = name === 'JSON.parse' ? (depth) => '{"children":['.repeat(depth) + ']}'.repeat(depth) : recordChain;
    results[name] = await deepestPassing(walk, make, ceiling);
  }
  return results;
}
