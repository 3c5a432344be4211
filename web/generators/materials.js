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
import { orDefault } from './args.js';

// Every generator material is unlit, additive and writes no depth: the
// image export's visibility boost and the model export recognise generator
// output by exactly these settings.
function glowOptions(color, opacity) {
  const options = {
    transparent: true,
    opacity,
    blending: AdditiveBlending,
    depthWrite: false,
  };
  // three.js warns about an undefined colour; leave its default white instead.
  if (color !== undefined && color !== null) options.color = color;
  return options;
}

export function createGlowMaterial(color, opacity, asLine) {
  const options = { ...glowOptions(color, orDefault(opacity, 1)), side: DoubleSide };
  return asLine ? new LineBasicMaterial(options) : new MeshBasicMaterial(options);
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
  const material = new LineDashedMaterial({ ...glowOptions(color, opacity), dashSize, gapSize });
  const line = new Line(lineGeometry(points), material);
  line.computeLineDistances();
  return line;
}

export function createSolidOutline(points, color, opacity) {
  return new Line(lineGeometry(points), createGlowMaterial(color, opacity, true));
}
