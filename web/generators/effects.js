import { CircleGeometry, CylinderGeometry, Group, Mesh, RingGeometry, Shape, ShapeGeometry } from 'three';
import { asNumber, checkLoopBound, orDefault } from './args.js';
import { createGlowMaterial } from './materials.js';

const TWO_PI = Math.PI * 2;

// Scattered anew on every build (platform randomness, no seed). Distance,
// not area, is uniform, so the dots crowd towards the centre. All dots
// share one geometry and one material.
export function createParticles(radius, count, color, size) {
  const n = checkLoopBound(count, 'createParticles', 'count');
  const geometry = new CircleGeometry(orDefault(size, 0.02), 6);
  const material = createGlowMaterial(color, 0.9);
  const group = new Group();
  for (let k = 0; k < n; k++) {
    const distance = radius * Math.random();
    const angle = Math.random() * TWO_PI;
    const dot = new Mesh(geometry, material);
    dot.position.set(Math.cos(angle) * distance, Math.sin(angle) * distance, 0);
    group.add(dot);
  }
  return group;
}

export function createAura(radius, color, opacity) {
  const aura = new Mesh(new RingGeometry(0, radius, 32), createGlowMaterial(color, orDefault(opacity, 0.3)));
  aura.position.z = -0.05;
  return aura;
}

export function createCore(radius, color) {
  return new Mesh(new CircleGeometry(radius, 32), createGlowMaterial(color, 1));
}

function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

export function createMaskCircle(radius, color, fillOpacity) {
  const r = isFiniteNumber(radius) ? Math.max(0.01, radius) : 0.6;
  const alpha = isFiniteNumber(fillOpacity) ? Math.min(1, Math.max(0, fillOpacity)) : 0.25;
  return new Mesh(new CircleGeometry(r, 64), createGlowMaterial(color, alpha));
}

// Open cone standing on the figure's plane from z = 0 up to its height.
function pillarCone(topRadius, bottomRadius, height, color, opacity) {
  const cone = new Mesh(
    new CylinderGeometry(topRadius, bottomRadius, height, 12, 1, true),
    createGlowMaterial(color, opacity),
  );
  cone.rotation.x = Math.PI / 2;
  cone.position.z = height / 2;
  return cone;
}

export function createLightPillar(height, width, color, opacity, glowLayers) {
  const alpha = orDefault(opacity, 0.8);
  const rounded = Math.round(orDefault(glowLayers, 2));
  // A count that is not a number leaves the core cone alone.
  const g = rounded >= 0 ? Math.min(2, rounded) : 0;
  const group = new Group();
  group.add(pillarCone(0.5 * width, 0.6 * width, height, color, alpha));
  if (g >= 1) group.add(pillarCone(0.9 * width, 1.1 * width, 0.9 * height, color, alpha * 0.4));
  if (g >= 2) group.add(pillarCone(1.4 * width, 1.8 * width, 0.75 * height, color, alpha * 0.15));
  return group;
}

// One material serves every ray; each ray has its own triangle geometry. Its corners are read as
// numbers: three.js's shape adds to and compares them, and a tip given as text came out with a
// doubled corner and turned over.
export function createBurstRays(count, length, width, color, opacity) {
  const n = checkLoopBound(count, 'createBurstRays', 'count');
  const tip = asNumber(length);
  const w = asNumber(width);
  const material = createGlowMaterial(color, orDefault(opacity, 0.7));
  const group = new Group();
  for (let k = 0; k < n; k++) {
    const shape = new Shape();
    shape.moveTo(0, -w / 2);
    shape.lineTo(tip, 0);
    shape.lineTo(0, w / 2);
    shape.closePath();
    const ray = new Mesh(new ShapeGeometry(shape), material);
    ray.rotation.z = (k / n) * TWO_PI;
    group.add(ray);
  }
  return group;
}

// Each orb keeps its place in the rise cycle as `userData.phase`; the
// assembler's animation lifts and fades it from there.
export function createRisingOrbs(count, radius, size, color) {
  const n = checkLoopBound(count, 'createRisingOrbs', 'count');
  const group = new Group();
  for (let k = 0; k < n; k++) {
    const a = (k / n) * TWO_PI;
    const d = radius * (0.5 + 0.5 * Math.abs(Math.sin(1.618 * k)));
    const orb = new Mesh(new CircleGeometry(size, 10), createGlowMaterial(color, 0.9));
    orb.position.set(Math.cos(a) * d, Math.sin(a) * d, 0);
    orb.userData.phase = k / n;
    group.add(orb);
  }
  return group;
}
