import test from 'node:test';
import assert from 'node:assert/strict';
import { Box3, Vector3 } from 'three';
import {
  createAura,
  createBurstRays,
  createCore,
  createLightPillar,
  createMaskCircle,
  createParticles,
  createRisingOrbs,
} from '../../web/generators/index.js';
import { TWO_PI, assertGlowMaterial, color, near, nearPoint, points, radiusRange } from './support.js';

test('particles share one hexagon and one material, scattered within the radius', () => {
  const cloud = createParticles(1.1, 60, color(), 0.03);
  assert.equal(cloud.type, 'Group');
  assert.equal(cloud.children.length, 60);
  const [first] = cloud.children;
  assert.equal(first.geometry.type, 'CircleGeometry');
  assert.equal(first.geometry.parameters.radius, 0.03);
  assert.equal(first.geometry.parameters.segments, 6);
  assertGlowMaterial(first);
  near(first.material.opacity, 0.9);
  for (const dot of cloud.children) {
    assert.equal(dot.geometry, first.geometry);
    assert.equal(dot.material, first.material);
    assert.ok(Math.hypot(dot.position.x, dot.position.y) <= 1.1);
    assert.equal(dot.position.z, 0);
  }
});

test('particle size defaults to 0.02, also when null', () => {
  for (const size of [undefined, null]) {
    assert.equal(createParticles(1, 3, color(), size).children[0].geometry.parameters.radius, 0.02);
  }
});

test('two builds of the same particle layer scatter differently', () => {
  const place = (g) => g.children.map((d) => d.position.toArray());
  assert.notDeepEqual(place(createParticles(1, 20, color())), place(createParticles(1, 20, color())));
});

test('particle distance, not area, is uniform', () => {
  const cloud = createParticles(1, 4000, color());
  const inner = cloud.children.filter((d) => Math.hypot(d.position.x, d.position.y) < 0.5).length;
  // Uniform distance puts half the dots inside half the radius (uniform area would put a quarter).
  assert.ok(inner > 1700 && inner < 2300, `${inner} of 4000 inside half the radius`);
});

test('aura is a full disc below the plane at its opacity', () => {
  for (const [opacity, expected] of [[undefined, 0.3], [null, 0.3], [0.6, 0.6]]) {
    const aura = createAura(0.95, color(), opacity);
    assert.equal(aura.type, 'Mesh');
    assert.equal(aura.geometry.type, 'RingGeometry');
    assert.equal(aura.geometry.parameters.innerRadius, 0);
    assert.equal(aura.geometry.parameters.outerRadius, 0.95);
    assert.equal(aura.geometry.parameters.thetaSegments, 32);
    assertGlowMaterial(aura);
    near(aura.material.opacity, expected);
    assert.equal(aura.position.z, -0.05);
  }
});

test('core is an opaque-looking disc of 32 segments', () => {
  const core = createCore(0.12, color());
  assert.equal(core.geometry.type, 'CircleGeometry');
  assert.equal(core.geometry.parameters.radius, 0.12);
  assert.equal(core.geometry.parameters.segments, 32);
  assertGlowMaterial(core);
  assert.equal(core.material.opacity, 1);
});

const masks = [
  { name: 'given values', radius: 0.8, fill: 0.5, r: 0.8, opacity: 0.5 },
  { name: 'radius not a number', radius: 'x', fill: 0.5, r: 0.6, opacity: 0.5 },
  { name: 'radius absent', radius: undefined, fill: undefined, r: 0.6, opacity: 0.25 },
  { name: 'radius infinite', radius: Infinity, fill: NaN, r: 0.6, opacity: 0.25 },
  { name: 'negative radius', radius: -1, fill: 2, r: 0.01, opacity: 1 },
  { name: 'negative fill opacity', radius: 1, fill: -0.5, r: 1, opacity: 0 },
  { name: 'null values', radius: null, fill: null, r: 0.6, opacity: 0.25 },
];

for (const { name, radius, fill, r, opacity } of masks) {
  test(`masking circle: ${name}`, () => {
    const mask = createMaskCircle(radius, color(), fill);
    assert.equal(mask.type, 'Mesh');
    assert.equal(mask.geometry.type, 'CircleGeometry');
    assert.equal(mask.geometry.parameters.radius, r);
    assert.equal(mask.geometry.parameters.segments, 64);
    assertGlowMaterial(mask);
    assert.equal(mask.material.opacity, opacity);
  });
}

const pillars = [
  { glow: undefined, cones: 3 },
  { glow: null, cones: 3 },
  { glow: 2, cones: 3 },
  { glow: 1.5, cones: 3 },
  { glow: 1.4, cones: 2 },
  { glow: 0, cones: 1 },
  { glow: -3, cones: 1 },
  { glow: 'many', cones: 1 },
  { glow: 7, cones: 3 },
];

const coneShapes = [
  { top: 0.5, bottom: 0.6, height: 1, opacity: 1 },
  { top: 0.9, bottom: 1.1, height: 0.9, opacity: 0.4 },
  { top: 1.4, bottom: 1.8, height: 0.75, opacity: 0.15 },
];

for (const { glow, cones } of pillars) {
  test(`light pillar with glow layer count ${glow} has ${cones} cones`, () => {
    const [h, w, opacity] = [3, 0.5, 0.8];
    const pillar = createLightPillar(h, w, color(), opacity, glow);
    assert.equal(pillar.type, 'Group');
    assert.equal(pillar.children.length, cones);
    pillar.updateMatrixWorld(true);
    pillar.children.forEach((cone, i) => {
      const shape = coneShapes[i];
      const p = cone.geometry.parameters;
      assert.equal(cone.geometry.type, 'CylinderGeometry');
      near(p.radiusTop, shape.top * w);
      near(p.radiusBottom, shape.bottom * w);
      near(p.height, shape.height * h);
      assert.equal(p.radialSegments, 12);
      assert.equal(p.heightSegments, 1);
      assert.equal(p.openEnded, true);
      assertGlowMaterial(cone);
      near(cone.material.opacity, opacity * shape.opacity);
      // Stands on the plane and rises along +Z, narrow end up.
      const box = new Box3().setFromObject(cone);
      near(box.min.z, 0);
      near(box.max.z, shape.height * h);
      const world = points(cone).map(([x, y, z]) => new Vector3(x, y, z).applyMatrix4(cone.matrixWorld));
      const top = world.filter((v) => v.z > shape.height * h - 1e-6);
      near(Math.max(...top.map((v) => Math.hypot(v.x, v.y))), shape.top * w);
    });
  });
}

test('light pillar opacity defaults to 0.8, also when null', () => {
  near(createLightPillar(3, 0.2, color(), null).children[0].material.opacity, 0.8);
});

const bursts = [
  { count: 8, length: 1.5, width: 0.15 },
  { count: 3, length: 0.5, width: 1 },
  { count: 0, length: 1, width: 0.1 },
];

for (const { count, length, width } of bursts) {
  test(`burst rays: ${count} triangles of length ${length} sharing one material`, () => {
    const rays = createBurstRays(count, length, width, color());
    assert.equal(rays.children.length, count);
    const materials = new Set(rays.children.map((r) => r.material));
    const geometries = new Set(rays.children.map((r) => r.geometry));
    assert.equal(materials.size, Math.min(1, count));
    assert.equal(geometries.size, count);
    rays.children.forEach((ray, k) => {
      assert.equal(ray.geometry.type, 'ShapeGeometry');
      assertGlowMaterial(ray);
      near(ray.material.opacity, 0.7);
      near(ray.rotation.z, (k / count) * TWO_PI);
      const pts = points(ray);
      assert.equal(pts.length, 3);
      const xs = pts.map(([x]) => x).sort((a, b) => a - b);
      const ys = pts.map(([, y]) => y).sort((a, b) => a - b);
      near(xs[2], length);
      near(xs[0], 0);
      near(ys[0], -width / 2);
      near(ys[2], width / 2);
    });
  });
}

test('eight burst rays lie 45 degrees apart at their own opacity', () => {
  const rays = createBurstRays(8, 1.5, 0.15, color(), 0.4);
  rays.children.forEach((ray, k) => near(ray.rotation.z, (k * Math.PI) / 4));
  near(rays.children[0].material.opacity, 0.4);
});

const orbs = [
  { count: 6, radius: 0.8, size: 0.08 },
  { count: 1, radius: 2, size: 0.5 },
  { count: 20, radius: 3, size: 0.01 },
];

for (const { count, radius, size } of orbs) {
  test(`rising orbs: ${count} discs with phases k / ${count}`, () => {
    const group = createRisingOrbs(count, radius, size, color());
    assert.equal(group.children.length, count);
    const materials = new Set(group.children.map((o) => o.material));
    assert.equal(materials.size, count);
    group.children.forEach((orb, k) => {
      const a = (k / count) * TWO_PI;
      const d = radius * (0.5 + 0.5 * Math.abs(Math.sin(1.618 * k)));
      assert.equal(orb.geometry.type, 'CircleGeometry');
      assert.equal(orb.geometry.parameters.radius, size);
      assert.equal(orb.geometry.parameters.segments, 10);
      assertGlowMaterial(orb);
      near(orb.material.opacity, 0.9);
      nearPoint(orb.position.toArray(), [Math.cos(a) * d, Math.sin(a) * d, 0]);
      assert.equal(orb.userData.phase, k / count);
    });
    nearPoint(group.children[0].position.toArray(), [radius / 2, 0, 0]);
    const [min, max] = radiusRange(group.children.map((o) => o.position.toArray()));
    assert.ok(min >= radius / 2 - 1e-9 && max <= radius + 1e-9);
  });
}
