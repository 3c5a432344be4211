// Shader programs outlive the scene graphs that use them. three.js deletes a program when the
// last material drawn with it is released, and every rebuild releases all materials of the old
// scene graph, so the first frame after it would compile every shader again. One small object
// for each kind of material the figure and its outline are drawn with, made by the same
// builders, is compiled once at start and never released: it holds each program alive.
import * as THREE from 'three';
import { createGlowMaterial, createPolygonOutline } from '../generators/index.js';
import { createCircleBackgroundMesh } from '../assembler/background.js';
import { createHighlightHelper } from './highlight.js';

function keeperObjects() {
  const white = new THREE.Color(1, 1, 1);
  const point = () => new THREE.BufferGeometry().setFromPoints([new THREE.Vector3(), new THREE.Vector3(1, 0, 0)]);
  return [
    new THREE.Mesh(point(), createGlowMaterial(white, 1)),
    new THREE.Line(point(), createGlowMaterial(white, 1, true)),
    createPolygonOutline(1, 3, white, 0, { dashSize: 0.1, gapSize: 0.05 }),
    createCircleBackgroundMesh({ color: '#000000', opacity: 0.5 }, 1),
    createHighlightHelper(new THREE.Box3(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1))),
  ];
}

// Compiled against the lights of the viewer scene, which are part of every program's key.
export function compileProgramKeepers(renderer, scene, camera) {
  const keepers = new THREE.Scene();
  for (const object of keeperObjects()) keepers.add(object);
  renderer.compile(keepers, camera, scene);
  return keepers;
}
