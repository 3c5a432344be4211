// Style lists and per-style parameter rows of the four drawable layer types.
// A row: field, fill-in value, bounds, step (absent: lil-gui's implicit step), label key
// (absent: the field name shows), `styles` (the row belongs only to these styles),
// `kind` ("check" for a check box, "switch" for a check box that adds or removes controls)
// and `when` (the control shows only while that field of params is true).
const TWO_PI = Math.PI * 2;

export const STYLE_SELECTORS = Object.freeze({
  Ring: Object.freeze({
    styles: Object.freeze(['Band', 'Double', 'Ornate', 'Segmented']),
    fallback: 'Band',
    label: 'ringType',
  }),
  Rune: Object.freeze({ styles: Object.freeze(['Ring', 'Bits', 'Box']), fallback: 'Ring', label: 'runeType' }),
  Effect: Object.freeze({
    styles: Object.freeze(['Core', 'Particles', 'Aura', 'MaskCircle', 'LightPillar', 'BurstRays', 'RisingOrbs']),
    fallback: 'Core',
    label: 'effectType',
  }),
  Shape: Object.freeze({
    styles: Object.freeze(['Polygon', 'Circle', 'Hexagram', 'Pentagram', 'Flower', 'Spirograph']),
    fallback: 'Hexagram',
    label: 'shapeType',
  }),
});

const row = (field, fill, min, max, step, label, extra = {}) => ({ field, fill, min, max, step, label, ...extra });

const RING_ROWS = {
  Band: [
    row('innerRadius', 0.6, 0.01, 3),
    row('outerRadius', 0.8, 0.01, 3.5),
    row('opacity', 0.4, 0, 1),
    row('arcStart', 0, 0, TWO_PI, undefined, 'ringArcStart'),
    row('arcAngle', TWO_PI, 0.1, TWO_PI, undefined, 'ringArcAngle'),
    row('dashed', false, undefined, undefined, undefined, 'ringDashed', { kind: 'switch' }),
    row('dashSize', 0.1, 0.01, 0.5, undefined, 'shapeDashSize', { when: 'dashed' }),
    row('gapSize', 0.05, 0.01, 0.5, undefined, 'shapeGapSize', { when: 'dashed' }),
  ],
  Segmented: [
    row('radius', 0.8, 0.05, 3),
    row('segments', 8, 2, 32, 1, 'ringSegments'),
    row('arcFraction', 0.7, 0.05, 0.99, undefined, 'ringArcFraction'),
    row('lineWidth', 0.02, 0.005, 0.15, undefined, 'ringLineWidth'),
    row('arcStart', 0, 0, TWO_PI, undefined, 'ringArcStart'),
  ],
  // "Double", "Ornate" and any other ring style.
  other: [
    row('radius', 0.8, 0.05, 3),
    row('lineWidth', 0.015, 0.005, 0.15, undefined, 'ringLineWidth'),
    row('gapWidth', 0.04, 0.005, 0.3, undefined, 'ringGapWidth'),
    row('tickCount', 36, 4, 120, 1, 'ringTickCount', { styles: ['Ornate'] }),
    row('arcStart', 0, 0, TWO_PI, undefined, 'ringArcStart'),
    row('arcAngle', TWO_PI, 0.1, TWO_PI, undefined, 'ringArcAngle'),
  ],
};

const RUNE_ROWS = [
  row('radius', 0.9, 0.05, 3),
  row('count', 24, 1, 120, 1),
  row('seed', 42, 1, 9999, 1, 'runePatternSeed', { styles: ['Ring', 'Box'] }),
];

const EFFECT_ROWS = {
  Core: [row('radius', 0.12, 0.01, 2)],
  Particles: [row('radius', 1.1, 0.1, 3), row('count', 60, 1, 120, 1), row('size', 0.02, 0.001, 0.2)],
  MaskCircle: [
    row('radius', 0.6, 0.05, 3),
    row('fill', false, undefined, undefined, undefined, 'maskFill', { kind: 'check', forceBoolean: true }),
    row('fillOpacity', 0.25, 0, 1, undefined, 'maskFillOpacity'),
  ],
  LightPillar: [
    row('height', 3, 0.5, 20, 0.1, 'lightPillarHeight'),
    row('width', 0.5, 0.05, 8, 0.05, 'lightPillarWidth'),
    row('glowLayers', 2, 0, 2, 1, 'lightPillarGlowLayers'),
    row('opacity', 0.8, 0, 1, 0.01, 'effectOpacity'),
  ],
  BurstRays: [
    row('count', 8, 2, 24, 1, 'burstRaysCount'),
    row('length', 1.5, 0.2, 5, 0.05, 'burstRaysLength'),
    row('width', 0.15, 0.01, 1, 0.01, 'burstRaysWidth'),
    row('opacity', 0.7, 0, 1, 0.01, 'effectOpacity'),
  ],
  RisingOrbs: [
    row('count', 6, 1, 20, 1, 'risingOrbsCount'),
    row('radius', 0.8, 0.1, 3, 0.05, 'risingOrbsRadius'),
    row('size', 0.06, 0.01, 0.5, 0.01, 'risingOrbsSize'),
    row('speed', 0.4, 0.05, 3, 0.05, 'risingOrbsSpeed'),
    row('riseHeight', 2.5, 0.5, 8, 0.1, 'risingOrbsRiseHeight'),
  ],
  // "Aura" and any other effect style.
  other: [row('radius', 0.95, 0.1, 3), row('opacity', 0.28, 0, 1)],
};

const SHAPE_ROWS = {
  Polygon: [
    row('radius', 0.6, 0.1, 2.5),
    row('sides', 6, 3, 128, 1, 'polygonSides'),
    row('rotation', 0, -TWO_PI, TWO_PI),
    row('fillOpacity', 0, 0, 1, undefined, 'shapeFillOpacity'),
  ],
  Circle: [
    row('radius', 0.6, 0.1, 2.5),
    row('rotation', 0, -TWO_PI, TWO_PI),
    row('fillOpacity', 0, 0, 1, undefined, 'shapeFillOpacity'),
  ],
  Hexagram: [row('radius', 0.6, 0.1, 2.5), row('vertices', 3, 3, 12, 1, 'hexagramVertices')],
  // The step's maximum follows the points (the star rule); the panel sets it when built.
  Pentagram: [
    row('radius', 0.6, 0.1, 2.5),
    row('points', 5, 5, 15, 1, 'pentagramPoints'),
    row('step', 2, 2, undefined, 1, 'pentagramStep'),
  ],
  Flower: [row('radius', 0.8, 0.1, 2.5), row('petals', 6, 3, 16, 1)],
  Spirograph: [
    row('R', 0.8, 0.1, 2.5),
    row('r', 0.2, 0.05, 1.5),
    row('d', 0.4, 0.05, 1.5),
    row('resolution', 360, 60, 720, 10, 'spiroResolution'),
  ],
};

export const DASH_ROWS = Object.freeze([
  row('dashed', false, undefined, undefined, undefined, 'shapeDashed', { kind: 'switch' }),
  row('dashSize', 0.1, 0.01, 0.5, undefined, 'shapeDashSize', { when: 'dashed' }),
  row('gapSize', 0.05, 0.01, 0.5, undefined, 'shapeGapSize', { when: 'dashed' }),
]);

function rowsOfStyle(rows, style) {
  return rows.filter((r) => !r.styles || r.styles.includes(style));
}

function pick(table, style) {
  return typeof style === 'string' && Object.hasOwn(table, style) ? table[style] : undefined;
}

// The rows a parameter panel shows for a layer of that type and style; undefined for a
// shape style without a panel of its own (it gets the generic controls instead).
export function styleRows(type, style) {
  if (type === 'Ring') return rowsOfStyle(pick(RING_ROWS, style) ?? RING_ROWS.other, style);
  if (type === 'Rune') return rowsOfStyle(RUNE_ROWS, style);
  if (type === 'Effect') return rowsOfStyle(pick(EFFECT_ROWS, style) ?? EFFECT_ROWS.other, style);
  if (type === 'Shape') return pick(SHAPE_ROWS, style);
  return undefined;
}

// Writes the fill-in value of every listed field that is absent (a stored null counts as
// present and is left alone).
export function fillStyleParams(params, rows) {
  for (const r of rows) {
    if (r.forceBoolean && typeof params[r.field] !== 'boolean') params[r.field] = r.fill;
    else if (params[r.field] === undefined) params[r.field] = r.fill;
  }
}
