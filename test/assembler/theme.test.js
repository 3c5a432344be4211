import test from 'node:test';
import assert from 'node:assert/strict';
import { Color } from 'three';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { assemble, circle, core, doc, firstMaterial, layerObject } from './fixtures.js';

const resolve = (layer, parent) => new ArcanixAssembler()._resolveLayerTheme(layer, parent);
const ROOT_FALLBACK = { baseColor: '#00ffff', subColor: '#ff00ff', speed: 1, intensity: 1, opacity: 1, radius: 1.5 };

test('the root theme falls back field by field when the document lacks a usable value', () => {
  const cases = [
    [{}, ROOT_FALLBACK],
    [{ baseColor: '', subColor: 7, speed: 'fast', intensity: NaN, opacity: null, radius: undefined }, ROOT_FALLBACK],
    [
      { baseColor: '#112233', subColor: '#445566', speed: 0, intensity: 2, opacity: 0.5, radius: 3 },
      { baseColor: '#112233', subColor: '#445566', speed: 0, intensity: 2, opacity: 0.5, radius: 3 },
    ],
  ];
  for (const [document, expected] of cases) assert.deepEqual(resolve(document, null), expected);
});

test('a layer inherits its parent theme and its own values replace, never multiply, the inherited ones', () => {
  const parent = { baseColor: '#111111', subColor: '#222222', speed: 2, intensity: 1.5, opacity: 0.5, radius: 3 };
  const cases = [
    [{}, parent],
    [{ speed: 0.5, opacity: 0.4 }, { ...parent, speed: 0.5, opacity: 0.4 }],
    [{ baseColor: '#abcdef', radius: 1 }, { ...parent, baseColor: '#abcdef', radius: 1 }],
    [{ baseColor: '', speed: '3', opacity: NaN }, parent],
  ];
  for (const [layer, expected] of cases) assert.deepEqual(resolve(layer, parent), expected);
});

test('a parent theme without usable values hands down the fallbacks', () => {
  assert.deepEqual(resolve({ speed: 4 }, { baseColor: '', speed: NaN }), { ...ROOT_FALLBACK, speed: 4 });
});

test('a layer colour comes from its role, its own colour wins, and intensity scales it', () => {
  const theme = { baseColor: '#ff0000', subColor: '#00ff00', intensity: 1.5 };
  const colourOf = (layerExtra, intensity) => {
    const c = circle([core({ id: 'c', ...layerExtra })], { ...theme, intensity });
    return firstMaterial(layerObject(assemble(doc([c])).root, 'c')).color;
  };
  const expectColour = (actual, hex, scale) => {
    const expected = new Color(hex).multiplyScalar(scale);
    for (const channel of ['r', 'g', 'b']) assert.ok(Math.abs(actual[channel] - expected[channel]) < 1e-9, channel);
  };
  expectColour(colourOf({}, 1), '#ff0000', 1);
  expectColour(colourOf({ role: 'main' }, 1), '#ff0000', 1);
  expectColour(colourOf({ role: 'sub' }, 1.5), '#00ff00', 1.5);
  expectColour(colourOf({ role: 'sub', color: '#0000ff' }, 1), '#0000ff', 1);
  expectColour(colourOf({ color: '' }, 1), '#ff0000', 1);
  expectColour(colourOf({ role: 'sub' }, -1), '#000000', 1);
});

test('a circle radius scales the circle object, never below a tenth', () => {
  for (const [radius, scale] of [[3, 2], [1.5, 1], [0.05, 0.1]]) {
    const { root } = assemble(doc([circle([], { id: 'c', radius })]));
    const object = layerObject(root, 'c');
    assert.ok(Math.abs(object.scale.x - scale) < 1e-12 && Math.abs(object.scale.z - scale) < 1e-12, `radius ${radius}`);
  }
});
