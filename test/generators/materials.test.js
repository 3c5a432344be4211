import test from 'node:test';
import assert from 'node:assert/strict';
import { AdditiveBlending, Color, DoubleSide } from 'three';
import { createGlowMaterial } from '../../web/generators/index.js';

const cases = [
  { name: 'mesh form by default', args: [], type: 'MeshBasicMaterial', opacity: 1 },
  { name: 'given opacity', args: [0.3], type: 'MeshBasicMaterial', opacity: 0.3 },
  { name: 'line form', args: [0.9, true], type: 'LineBasicMaterial', opacity: 0.9 },
  { name: 'null opacity counts as absent', args: [null, true], type: 'LineBasicMaterial', opacity: 1 },
  { name: 'null line flag counts as absent', args: [0.5, null], type: 'MeshBasicMaterial', opacity: 0.5 },
];

for (const { name, args, type, opacity } of cases) {
  test(`glow material: ${name}`, () => {
    const material = createGlowMaterial(new Color(1, 0, 0), ...args);
    assert.equal(material.type, type);
    assert.equal(material.opacity, opacity);
    assert.equal(material.transparent, true);
    assert.equal(material.blending, AdditiveBlending);
    assert.equal(material.depthWrite, false);
    assert.equal(material.side, DoubleSide);
  });
}

test('glow material keeps colour channels above 1 and does not hold the caller colour', () => {
  const bright = new Color(2, 0.5, 0);
  const material = createGlowMaterial(bright, 1);
  assert.deepEqual(material.color.toArray(), [2, 0.5, 0]);
  bright.setRGB(0, 0, 0);
  assert.deepEqual(material.color.toArray(), [2, 0.5, 0]);
});

test('every call makes a new material', () => {
  const c = new Color(1, 1, 1);
  assert.notEqual(createGlowMaterial(c), createGlowMaterial(c));
});
