// The floor of the slider-document benchmark: the four nested rings of the slider documents
// (four levels of 16 copies on a circle of radius 0.5) made directly, with one geometry and one
// material for the copies of each level, the editor's own. Built in the benchmark's Chromium
// page (test/pages/slider-bench.js).
import { Group, Mesh, RingGeometry } from 'three';
import { createGlowMaterial } from '../web/generators/index.js';

const LEVELS = 4;
const COPIES = 16;

export function nestedRingsFloor() {
  const root = new Group();
  const parts = Array.from({ length: LEVELS }, () => ({
    geometry: new RingGeometry(0.1, 0.12, 64, 1, 0, Math.PI * 2),
    // The generators' own material: one pass for a flat ring, as the editor draws it.
    material: createGlowMaterial(0x00ffff, 0.5),
  }));
  const fill = (parent, level) => {
    if (level === LEVELS) return;
    for (let i = 0; i < COPIES; i += 1) {
      const angle = ((Math.PI * 2) / COPIES) * i;
      const mesh = new Mesh(parts[level].geometry, parts[level].material);
      mesh.position.set(Math.cos(angle) * 0.5, Math.sin(angle) * 0.5, 0);
      mesh.userData.layerId = `level-${level + 1}`;
      fill(mesh, level + 1);
      parent.add(mesh);
    }
  };
  const circle = new Group();
  fill(circle, 0);
  root.add(circle);
  root.rotation.x = -Math.PI / 2;
  root.userData.release = () => {
    for (const { geometry, material } of parts) {
      geometry.dispose();
      material.dispose();
    }
  };
  return root;
}
