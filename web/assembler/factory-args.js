// Arguments handed to each builder, taken from a layer's params. A value in `or` replaces a field
// that is absent or null; other fields pass unchanged so the builder's own default applies.
const TAU = Math.PI * 2;

function or(value, fallback) {
  return value === undefined || value === null ? fallback : value;
}

const ARGUMENTS = {
  Group_Container: () => [],
  Ring_Band: (p, c) => [
    p.innerRadius,
    p.outerRadius,
    c,
    p.opacity,
    or(p.arcStart, 0),
    or(p.arcAngle, TAU),
    or(p.dashed, false),
    or(p.dashSize, 0.1),
    or(p.gapSize, 0.05),
  ],
  Ring_Double: (p, c) => [
    p.radius,
    c,
    {
      lineWidth: or(p.lineWidth, 0.015),
      gapWidth: or(p.gapWidth, 0.04),
      arcStart: or(p.arcStart, 0),
      arcAngle: or(p.arcAngle, TAU),
    },
  ],
  Ring_Ornate: (p, c) => [
    p.radius,
    c,
    {
      lineWidth: or(p.lineWidth, 0.015),
      gapWidth: or(p.gapWidth, 0.04),
      tickCount: or(p.tickCount, 36),
      arcStart: or(p.arcStart, 0),
      arcAngle: or(p.arcAngle, TAU),
    },
  ],
  Ring_Segmented: (p, c) => [
    or(p.radius, 0.8),
    c,
    {
      segments: or(p.segments, 8),
      arcFraction: or(p.arcFraction, 0.7),
      lineWidth: or(p.lineWidth, 0.02),
      arcStart: or(p.arcStart, 0),
    },
  ],
  Shape_Polygon: (p, c) => [p.radius, p.sides, c, p.rotation, or(p.dashed, false), p.dashSize, p.gapSize, or(p.fillOpacity, 0)],
  Shape_Circle: (p, c) => [p.radius, 64, c, p.rotation, or(p.dashed, false), p.dashSize, p.gapSize, or(p.fillOpacity, 0)],
  Shape_Hexagram: (p, c) => [p.radius, c, p.vertices, or(p.dashed, false), p.dashSize, p.gapSize],
  Shape_Pentagram: (p, c) => [p.radius, c, p.points, p.step, or(p.dashed, false), p.dashSize, p.gapSize],
  Shape_Flower: (p, c) => [p.radius, c, p.petals, or(p.dashed, false), p.dashSize, p.gapSize],
  Shape_Spirograph: (p, c) => [p.R, p.r, p.d, c, p.resolution, or(p.dashed, false), p.dashSize, p.gapSize],
  Rune_Ring: (p, c) => [p.radius, p.count, c, or(p.seed, 42)],
  Rune_Bits: (p, c) => [p.radius, p.count, c],
  Rune_Box: (p, c) => [p.radius, p.count, c, or(p.seed, 42)],
  Effect_Particles: (p, c) => [p.radius, p.count, c, p.size],
  Effect_Aura: (p, c) => [p.radius, c, p.opacity],
  Effect_Core: (p, c) => [p.radius, c],
  Effect_MaskCircle: (p, c) => [p.radius, c, p.fillOpacity],
  Effect_LightPillar: (p, c) => [or(p.height, 3), or(p.width, 0.2), c, or(p.opacity, 0.8), or(p.glowLayers, 2)],
  Effect_BurstRays: (p, c) => [or(p.count, 8), or(p.length, 1.5), or(p.width, 0.15), c, or(p.opacity, 0.7)],
  Effect_RisingOrbs: (p, c) => [or(p.count, 6), or(p.radius, 0.8), or(p.size, 0.08), c],
};

export function factoryArguments(key, params, colour) {
  const rule = Object.hasOwn(ARGUMENTS, key) ? ARGUMENTS[key] : null;
  return rule ? rule(params, colour) : [];
}
