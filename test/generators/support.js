// Small readers over built three.js objects, shared by the generator tests.
import assert from 'node:assert/strict';
import { AdditiveBlending, Color, DoubleSide, FrontSide } from 'three';

export const TWO_PI = Math.PI * 2;
export const color = () => new Color(0.2, 0.6, 1);

export function points(object) {
  const attribute = object.geometry.attributes.position;
  const result = [];
  for (let i = 0; i < attribute.count; i++) result.push([attribute.getX(i), attribute.getY(i), attribute.getZ(i)]);
  return result;
}

export function radiusRange(pts) {
  const radii = pts.map(([x, y]) => Math.hypot(x, y));
  return [Math.min(...radii), Math.max(...radii)];
}

export function angleOf([x, y]) {
  return Math.atan2(y, x);
}

export function near(actual, expected, tolerance = 1e-6, message = undefined) {
  assert.ok(
    Math.abs(actual - expected) <= tolerance,
    message ?? `expected ${expected}, got ${actual}`,
  );
}

export function nearPoint(actual, expected, tolerance = 1e-6) {
  expected.forEach((value, i) => near(actual[i], value, tolerance, `point ${actual} is not ${expected}`));
}

// Every mesh, line and line-segment list below an object, the object included.
export function drawables(object) {
  const found = [];
  object.traverse((node) => {
    if (node.isMesh || node.isLine) found.push(node);
  });
  return found;
}

// The settings every generator material shares; dashed lines alone stay one-sided, and
// meshes alone draw in one pass.
export function assertGlowMaterial(node) {
  const material = node.material;
  const expectedType = node.isMesh
    ? 'MeshBasicMaterial'
    : material.isLineDashedMaterial
      ? 'LineDashedMaterial'
      : 'LineBasicMaterial';
  assert.equal(material.type, expectedType, `${node.type} carries ${material.type}`);
  assert.equal(material.transparent, true);
  assert.equal(material.blending, AdditiveBlending);
  assert.equal(material.depthWrite, false);
  assert.equal(material.side, material.isLineDashedMaterial ? FrontSide : DoubleSide);
  assert.equal(material.forceSinglePass, node.isMesh === true, `${node.type} single pass`);
}

export function assertDashed(line, opacity, dashSize, gapSize) {
  assert.equal(line.type, 'Line');
  assert.equal(line.material.type, 'LineDashedMaterial');
  near(line.material.opacity, opacity);
  near(line.material.dashSize, dashSize);
  near(line.material.gapSize, gapSize);
  const distances = line.geometry.attributes.lineDistance;
  assert.ok(distances, 'line distances are computed');
  assert.equal(distances.count, line.geometry.attributes.position.count);
  assert.equal(distances.getX(0), 0);
  assertGlowMaterial(line);
}

export function assertSolidLine(line, opacity) {
  assert.equal(line.type, 'Line');
  assert.equal(line.material.type, 'LineBasicMaterial');
  near(line.material.opacity, opacity);
  assertGlowMaterial(line);
}
