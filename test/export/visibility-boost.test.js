import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { applyVisibilityBoostToScene, resolveVisibilityBoost } from '../../web/export/visibility-boost.js';

const close = (actual, expected) => assert.ok(Math.abs(actual - expected) < 1e-9, `${actual} != ${expected}`);

const additive = (opacity) =>
  new THREE.MeshBasicMaterial({ transparent: true, opacity, blending: THREE.AdditiveBlending, depthWrite: false });

function rootWith(...materials) {
  const root = new THREE.Group();
  for (const material of materials) root.add(new THREE.Mesh(new THREE.BufferGeometry(), material));
  return root;
}

test('presets resolve to their table values, unknown names to none', () => {
  const cases = [
    ['none', [1, 0, 1]],
    ['weak', [1.18, 0.2, 0.72]],
    ['medium', [1.32, 0.3, 0.78]],
    ['strong', [1.48, 0.4, 0.84]],
    ['bogus', [1, 0, 1]],
    [undefined, [1, 0, 1]],
    ['toString', [1, 0, 1]],
  ];
  for (const [preset, [opacityScale, minOpacity, additiveOpacityCap]] of cases) {
    assert.deepEqual(resolveVisibilityBoost(preset), { opacityScale, minOpacity, additiveOpacityCap }, String(preset));
  }
});

test('custom values fall back when not finite and are clamped to their ranges', () => {
  const cases = [
    [{}, [1.35, 0.3, 0.8]],
    [{ opacityScale: NaN, minOpacity: Infinity, additiveOpacityCap: '0.5' }, [1.35, 0.3, 0.8]],
    [{ opacityScale: 5, minOpacity: -1, additiveOpacityCap: 3 }, [2, 0, 1]],
    [{ opacityScale: 0.2, minOpacity: 0.5, additiveOpacityCap: 0.1 }, [1, 0.5, 0.1]],
  ];
  for (const [custom, [opacityScale, minOpacity, additiveOpacityCap]] of cases) {
    assert.deepEqual(resolveVisibilityBoost('custom', custom), { opacityScale, minOpacity, additiveOpacityCap });
  }
  assert.deepEqual(resolveVisibilityBoost('custom', null), { opacityScale: 1.35, minOpacity: 0.3, additiveOpacityCap: 0.8 });
});

test('weak caps additive glow, scales normal transparency and leaves opaque materials alone', () => {
  const glow = additive(0.9);
  const faint = additive(0.1);
  const normal = new THREE.MeshBasicMaterial({ transparent: true, opacity: 0.5 });
  const opaque = new THREE.MeshBasicMaterial({ opacity: 0.5 });
  const versionBefore = opaque.version;
  applyVisibilityBoostToScene(rootWith(glow, faint, normal, opaque), 'weak', true);
  close(glow.opacity, 0.72);
  close(faint.opacity, 0.2);
  close(normal.opacity, 0.59);
  assert.equal(opaque.opacity, 0.5);
  assert.equal(opaque.version, versionBefore, 'an opaque material is not touched');
  assert.ok(glow.version > 0 && normal.version > 0, 'boosted materials are marked for update');
});

test('a material shared by many pieces is boosted once', () => {
  const shared = additive(0.3);
  const rays = Array.from({ length: 8 }, () => shared);
  const root = rootWith(...rays);
  root.add(new THREE.Mesh(new THREE.BufferGeometry(), [shared, shared]));
  applyVisibilityBoostToScene(root, 'weak', true);
  close(shared.opacity, 0.354);
});

test('an additive material that is not marked transparent is boosted and becomes transparent', () => {
  const material = new THREE.LineBasicMaterial({ opacity: 0.5, blending: THREE.AdditiveBlending });
  const root = new THREE.Group();
  root.add(new THREE.Line(new THREE.BufferGeometry(), material));
  applyVisibilityBoostToScene(root, 'strong', true);
  close(material.opacity, 0.74);
  assert.equal(material.transparent, true);
});

test('no boost on opaque captures, without a root, or with scale 1 and minimum 0', () => {
  const cases = [
    ['weak', false, undefined],
    ['none', true, undefined],
    ['custom', true, { opacityScale: 1, minOpacity: 0, additiveOpacityCap: 0.1 }],
  ];
  for (const [preset, transparent, custom] of cases) {
    const glow = additive(0.9);
    applyVisibilityBoostToScene(rootWith(glow), preset, transparent, custom);
    assert.equal(glow.opacity, 0.9, preset);
  }
  assert.doesNotThrow(() => applyVisibilityBoostToScene(null, 'weak', true));
});
