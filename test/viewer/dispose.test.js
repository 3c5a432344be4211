import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { disposeObjectTree } from '../../web/viewer/dispose.js';

function watch(resource, released) {
  resource.addEventListener('dispose', () => released.add(resource));
  return resource;
}

test('disposeObjectTree releases the geometries and materials of meshes, lines and points', () => {
  const released = new Set();
  const g = (geometry) => watch(geometry, released);
  const m = (material) => watch(material, released);
  const root = new THREE.Group();
  const mesh = new THREE.Mesh(g(new THREE.RingGeometry(1, 2)), m(new THREE.MeshBasicMaterial()));
  const multi = new THREE.Mesh(g(new THREE.BoxGeometry()), [m(new THREE.MeshBasicMaterial()), m(new THREE.MeshBasicMaterial())]);
  const line = new THREE.Line(g(new THREE.BufferGeometry()), m(new THREE.LineBasicMaterial()));
  const loop = new THREE.LineLoop(g(new THREE.BufferGeometry()), m(new THREE.LineDashedMaterial()));
  const segments = new THREE.LineSegments(g(new THREE.BufferGeometry()), m(new THREE.LineBasicMaterial()));
  const points = new THREE.Points(g(new THREE.BufferGeometry()), m(new THREE.PointsMaterial()));
  const nested = new THREE.Group();
  nested.add(line, points);
  mesh.add(loop);
  root.add(mesh, multi, nested, segments);

  disposeObjectTree(root);

  const all = [mesh, multi, line, loop, segments, points].flatMap((o) => [o.geometry, ...[o.material].flat()]);
  for (const resource of all) assert.ok(released.has(resource), `${resource.type} was not released`);
});

test('disposeObjectTree releases the textures of a material', () => {
  const texture = new THREE.Texture();
  let released = false;
  texture.addEventListener('dispose', () => (released = true));
  const root = new THREE.Mesh(new THREE.PlaneGeometry(), new THREE.MeshBasicMaterial({ map: texture }));
  disposeObjectTree(root);
  assert.equal(released, true);
});

test('disposeObjectTree tolerates no root and objects without geometry', () => {
  assert.doesNotThrow(() => disposeObjectTree(null));
  const root = new THREE.Group();
  root.add(new THREE.Object3D(), new THREE.Mesh());
  assert.doesNotThrow(() => disposeObjectTree(root));
});
