import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { getViewerBackgroundColorHex } from '../../web/viewer/viewer.js';

test('the viewer background answers as 0xRRGGBB, or a dark grey when it is not a colour', () => {
  const cases = [
    [new THREE.Color(0x08080f), 0x08080f],
    [new THREE.Color(0x123456), 0x123456],
    [null, 0x1a1a1a],
    [new THREE.Texture(), 0x1a1a1a],
  ];
  for (const [background, hex] of cases) {
    assert.equal(getViewerBackgroundColorHex({ scene: { background } }), hex);
  }
});
