// The slider benchmark's floor is a floor only when it draws its rings as the editor draws the
// nested rings: the same geometry and the same material settings, so the same passes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { normalizeConfigArcanixs } from '../../web/model/index.js';
import { nestedRingsFloor } from '../../bench/nested-rings-floor.js';

// What decides how three.js draws a mesh, and in how many passes.
const DRAW_FIELDS = ['type', 'transparent', 'opacity', 'blending', 'depthWrite', 'depthTest', 'side', 'forceSinglePass', 'colorWrite'];

function drawSettings(mesh) {
  const settings = Object.fromEntries(DRAW_FIELDS.map((field) => [field, mesh.material[field]]));
  return { ...settings, vertices: mesh.geometry.attributes.position.count, indices: mesh.geometry.index?.count };
}

// Two levels of the slider documents' nested rings, as the Ring's add-child button makes them.
function nestedRings() {
  const ring = (id, children) => ({
    id,
    type: 'Ring',
    style: 'Band',
    visible: true,
    params: { innerRadius: 0.1, outerRadius: 0.12 },
    repeat: { count: 16, radius: 0.5 },
    children,
  });
  const circle = { id: 'arcanix-1', type: 'Group', style: 'Container', visible: true, params: {}, children: [ring('level-1', [ring('level-2', [])])] };
  return new ArcanixAssembler().assemble(normalizeConfigArcanixs({ name: 'nested', layers: [circle] }));
}

function ringMeshes(root) {
  const meshes = [];
  root.traverse((node) => {
    if (node.isMesh && /^level-/.test(node.userData.layerId ?? '')) meshes.push(node);
  });
  return meshes;
}

test('the floor draws every ring with the settings of the editor\'s own rings', () => {
  const editor = new Set(ringMeshes(nestedRings()).map((mesh) => JSON.stringify(drawSettings(mesh))));
  assert.equal(editor.size, 1, 'the editor draws every level alike');
  const [expected] = [...editor].map((text) => JSON.parse(text));
  const floor = nestedRingsFloor();
  const meshes = ringMeshes(floor);
  assert.equal(meshes.length, 16 + 16 ** 2 + 16 ** 3 + 16 ** 4);
  for (const mesh of meshes) assert.deepEqual(drawSettings(mesh), expected, mesh.userData.layerId);
  floor.userData.release();
});
