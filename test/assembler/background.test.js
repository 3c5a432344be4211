import test from 'node:test';
import assert from 'node:assert/strict';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { assemble, band, circle, doc, layer, layerObject } from './fixtures.js';

const radiusOf = (layers) => new ArcanixAssembler()._computeMaxChildRadius(layers);

test('the background radius is the largest stored radius among visible layers at any depth', () => {
  const pillar = layer('Effect', 'LightPillar', { height: 3 });
  const cases = [
    ['not a list', null, 1.5],
    ['empty list', [], 1.5],
    ['outer and plain radius', [{ params: { outerRadius: 0.8 } }, { params: { radius: 1.2 } }], 1.2],
    ['spirograph R', [{ params: { R: 2, radius: 'big' } }], 2],
    ['no radius field', [pillar], 1.5],
    ['hidden entry skipped with its children', [{ visible: false, params: { radius: 9 }, children: [{ params: { radius: 8 } }] }, { params: { radius: 0.3 } }], 0.3],
    ['deeper child', [{ params: { radius: 0.3 }, children: [{ params: { outerRadius: 1.7 } }] }], 1.7],
    ['empty children list lifts to 1.5', [{ params: { radius: 0.3 }, children: [] }], 1.5],
    ['junk entries', [null, 4, { params: null }, { params: { radius: 0.7 } }], 0.7],
  ];
  for (const [name, layers, expected] of cases) assert.equal(radiusOf(layers), expected, name);
});

test('an enabled circle background is a disc behind the circle, added last and left alone by the theme', () => {
  const children = [band({}, { outerRadius: 0.8 }), layer('Effect', 'Core', { radius: 1.2 })];
  const c = circle(children, { id: 'c', opacity: 0.5, intensity: 3, circleBackground: { enabled: true, color: '#336699', opacity: 1.7 } });
  const object = layerObject(assemble(doc([c])).root, 'c');
  const disc = object.children.at(-1);
  assert.equal(disc.userData.isCircleBackground, true);
  assert.equal(disc.geometry.type, 'CircleGeometry');
  assert.equal(disc.geometry.parameters.radius, 1.25);
  assert.equal(disc.geometry.parameters.segments, 64);
  assert.equal(disc.position.z, -0.01);
  assert.equal(disc.material.type, 'MeshBasicMaterial');
  assert.equal(disc.material.opacity, 1);
  assert.equal(disc.material.depthWrite, false);
  assert.equal(disc.material.transparent, true);
  assert.equal(disc.material.color.getHexString(), '336699');
  assert.equal(disc.material.stencilWrite, false);
});

test('a circle background that is off, or not a record, adds no disc', () => {
  for (const circleBackground of [{ enabled: false }, { enabled: 'true' }, null, []]) {
    const object = layerObject(assemble(doc([circle([band()], { id: 'c', circleBackground })])).root, 'c');
    assert.equal(object.children.some((c) => c.userData.isCircleBackground), false);
  }
});
