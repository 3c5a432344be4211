import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createBlankConfig,
  createDefaultLayer,
  createSatelliteLayer,
  removeLayerById,
  setLayerDefaultsDependencies,
} from '../../web/model/index.js';
import { installFakeDependencies } from './fake-dependencies.js';

const ANIM = (fields) => ({
  rotateSpeed: 0,
  orbitSpeed: 0,
  orbitRadius: 0,
  orbitPhase: 0,
  pulseEnabled: false,
  pulseSpeed: 2,
  pulseMagnitude: 0.1,
  ...fields,
});

test('new layers of each kind are numbered past the four records of a blank document', () => {
  installFakeDependencies(createBlankConfig('ja'));
  const expected = {
    Ring: {
      id: 'ring-5',
      type: 'Ring',
      style: 'Band',
      visible: true,
      params: { innerRadius: 0.6, outerRadius: 0.8, opacity: 0.4 },
      animation: ANIM({ rotateSpeed: 0.08 }),
    },
    Shape: {
      id: 'shape-5',
      type: 'Shape',
      style: 'Polygon',
      visible: true,
      params: { radius: 0.5, sides: 6, rotation: 0 },
      animation: ANIM({ rotateSpeed: -0.12 }),
    },
    Effect: {
      id: 'effect-5',
      type: 'Effect',
      style: 'Core',
      visible: true,
      params: { radius: 0.12 },
      maskEnabled: false,
      maskMode: 'exclude',
      animation: ANIM({}),
    },
    Text: {
      id: 'text-5',
      type: 'Rune',
      style: 'Ring',
      visible: true,
      params: { radius: 0.9, count: 24 },
      maskEnabled: false,
      maskMode: 'exclude',
      animation: ANIM({ rotateSpeed: -0.06 }),
    },
  };
  for (const [kind, record] of Object.entries(expected)) {
    assert.equal(JSON.stringify(createDefaultLayer(kind)), JSON.stringify(record), kind);
  }
  assert.equal(createDefaultLayer('Rune').id, 'text-5');
  assert.equal(createDefaultLayer('ring').type, 'Rune');
});

test('the count reads the document that is current at call time', () => {
  const { record } = installFakeDependencies(createBlankConfig('ja'));
  assert.equal(createDefaultLayer('Ring').id, 'ring-5');
  record.state.config = { layers: [] };
  assert.equal(createDefaultLayer('Ring').id, 'ring-1');
  record.state = { config: { layers: 'broken' } };
  assert.equal(createDefaultLayer('Shape').id, 'shape-1');
});

test('entries that are not records are not counted and do not break the count', () => {
  installFakeDependencies({ layers: [null, 4, { id: 'a', children: [null, { id: 'b' }] }] });
  assert.equal(createDefaultLayer('Ring').id, 'ring-3');
});

test('a new layer skips a number whose id is already in the document', () => {
  const config = createBlankConfig('ja');
  installFakeDependencies(config);
  const children = config.layers[0].children;
  children.push(createDefaultLayer('Ring')); // ring-5
  children.push(createDefaultLayer('Shape')); // shape-6
  removeLayerById(config.layers, 'ring-1', null);
  // Five records again: plain counting would hand out shape-6 a second time.
  assert.equal(createDefaultLayer('Shape').id, 'shape-7');
  assert.equal(createDefaultLayer('Ring').id, 'ring-6');
});

test('layers made one after another before insertion share one number', () => {
  installFakeDependencies(createBlankConfig('ja'));
  const ids = ['Ring', 'Shape', 'Text'].map((kind) => createDefaultLayer(kind).id);
  assert.deepEqual(ids, ['ring-5', 'shape-5', 'text-5']);
});

test('a satellite set is a ring with a hexagram and a rune ring as children', () => {
  installFakeDependencies(createBlankConfig('ja'));
  assert.deepEqual(createSatelliteLayer(), {
    id: 'circle-set-5',
    type: 'Ring',
    style: 'Band',
    visible: true,
    params: { innerRadius: 0.45, outerRadius: 0.52, opacity: 0.35 },
    animation: ANIM({ rotateSpeed: 0.2, orbitSpeed: 0.35, orbitRadius: 1.1, orbitPhase: 0 }),
    children: [
      {
        id: 'circle-set-shape-5',
        type: 'Shape',
        style: 'Hexagram',
        visible: true,
        params: { radius: 0.38 },
        animation: ANIM({ rotateSpeed: -0.28 }),
      },
      {
        id: 'circle-set-text-5',
        type: 'Rune',
        style: 'Ring',
        visible: true,
        params: { radius: 0.56, count: 12 },
        animation: ANIM({ rotateSpeed: 0.16 }),
      },
    ],
  });
  assert.equal(
    JSON.stringify(Object.keys(createSatelliteLayer())),
    '["id","type","style","visible","params","animation","children"]',
  );
});

test('a satellite set moves past a number any of its three ids already uses', () => {
  installFakeDependencies({ layers: [{ id: 'x' }, { id: 'circle-set-text-3' }] });
  const set = createSatelliteLayer();
  assert.deepEqual(
    [set.id, set.children[0].id, set.children[1].id],
    ['circle-set-4', 'circle-set-shape-4', 'circle-set-text-4'],
  );
});

test('before start-up wiring a new layer is numbered 1', () => {
  setLayerDefaultsDependencies(null);
  assert.equal(createDefaultLayer('Effect').id, 'effect-1');
});
