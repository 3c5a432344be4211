import {
  AdditiveBlending,
  BufferGeometry,
  BufferAttribute,
  DoubleSide,
  Line,
  LineBasicMaterial,
  LineDashedMaterial,
  MeshBasicMaterial,
} from 'three';
import { asNumber } from './args.js';

// Every generator material is unlit, additive and writes no depth: the
// image export's visibility boost and the model export recognise generator
// output by exactly these settings. The options are written as literals:
// Node builds a material from a spread object several times slower.
// Opacities and dash lengths written as text are read as their numbers here, where every
// builder's material is made: the circle's opacity scales only a number, and the model export
// writes any other opacity as opaque and any other dash length as its default.
function withColor(material, color) {
  // three.js warns about an undefined colour; leave its default white instead.
  if (color !== undefined && color !== null) material.color.set(color);
  return material;
}

// A transparent double-sided material is drawn twice by three.js (back faces, then front
// faces). A flat mesh shows one face to the camera, so one pass gives the same pixels at half
// the draw calls; a line has no faces and its two passes add up, so lines keep them.
export function createGlowMaterial(color, opacity, asLine) {
  const alpha = asNumber(opacity, 1);
  if (asLine) {
    return withColor(
      new LineBasicMaterial({
        transparent: true,
        opacity: alpha,
        blending: AdditiveBlending,
        depthWrite: false,
        side: DoubleSide,
      }),
      color,
    );
  }
  return withColor(
    new MeshBasicMaterial({
      transparent: true,
      opacity: alpha,
      blending: AdditiveBlending,
      depthWrite: false,
      side: DoubleSide,
      forceSinglePass: true,
    }),
    color,
  );
}

// Points come as Vector3s, or as a flat xyz Float32Array for long curves
// where building one object per point would dominate the build.
function lineGeometry(points) {
  if (points instanceof Float32Array) {
    return new BufferGeometry().setAttribute('position', new BufferAttribute(points, 3));
  }
  return new BufferGeometry().setFromPoints(points);
}

// A dashed line stays single-sided (the material's default) and starts with
// a dash at its first point, because line distances are measured from there.
export function createDashedLine(points, color, opacity, dashSize, gapSize) {
  const material = withColor(
    new LineDashedMaterial({
      transparent: true,
      opacity: asNumber(opacity),
      blending: AdditiveBlending,
      depthWrite: false,
      dashSize: asNumber(dashSize),
      gapSize: asNumber(gapSize),
    }),
    color,
  );
  const line = new Line(lineGeometry(points), material);
  line.computeLineDistances();
  return line;
}

export function createSolidOutline(points, color, opacity) {
  return new Line(lineGeometry(points), createGlowMaterial(color, opacity, true));
}
