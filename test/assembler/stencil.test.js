import test from 'node:test';
import assert from 'node:assert/strict';
import { AlwaysStencilFunc, EqualStencilFunc, KeepStencilOp, NotEqualStencilFunc, ReplaceStencilOp } from 'three';
import { assemble, band, circle, core, doc, firstMaterial, layer, layerObject, mask, runeRing } from './fixtures.js';

function allOrders(object) {
  const orders = new Set();
  object.traverse((node) => {
    if (node === object || !node._isLayerRoot) orders.add(node.renderOrder);
  });
  return orders;
}

test('draw order: masks first, then content, a circle counting the masks inside and before it', () => {
  const first = circle([mask({ id: 'm' }), band({ id: 'b' }), runeRing({ id: 'r' })], { id: 'c1', circleBackground: { enabled: true, color: '#000000', opacity: 0.5 } });
  const second = circle([core({ id: 'next' })], { id: 'c2' });
  const { root } = assemble(doc([first, second]));
  assert.equal(layerObject(root, 'm').renderOrder, 0);
  assert.equal(layerObject(root, 'b').renderOrder, 10001);
  const rune = layerObject(root, 'r');
  assert.ok(rune.children.length > 0);
  assert.deepEqual([...allOrders(rune)], [10011]);
  assert.equal(layerObject(root, 'c1').renderOrder, 9);
  const disc = layerObject(root, 'c1').children.find((c) => c.userData.isCircleBackground);
  assert.equal(disc.renderOrder, -1);
  assert.equal(layerObject(root, 'next').renderOrder, 10031);
  assert.equal(layerObject(root, 'c2').renderOrder, 9);
});

test('a second mask draws at 10 and a circle without masks before it at 0', () => {
  const { root } = assemble(doc([circle([core({ id: 'x' })], { id: 'plain' }), circle([mask({ id: 'm1' }), mask({ id: 'm2' })], { id: 'masked' })]));
  assert.equal(layerObject(root, 'plain').renderOrder, 0);
  assert.equal(layerObject(root, 'm1').renderOrder, 0);
  assert.equal(layerObject(root, 'm2').renderOrder, 10);
  assert.equal(layerObject(root, 'masked').renderOrder, 19);
});

test('a child layer takes its number before its parent, which does not overwrite it', () => {
  const parent = band({ id: 'parent', children: [core({ id: 'kid' })] });
  const { root } = assemble(doc([circle([parent])]));
  assert.equal(layerObject(root, 'kid').renderOrder, 10001);
  assert.equal(layerObject(root, 'parent').renderOrder, 10011);
});

test('a mask writes the stencil everywhere it covers and shows its disc only with fill', () => {
  for (const [params, colorWrite] of [[{}, false], [{ fill: true }, true], [{ fill: 'yes' }, false]]) {
    const { root } = assemble(doc([circle([mask({ id: 'm' }, params)])]));
    const material = layerObject(root, 'm').material;
    assert.equal(material.stencilWrite, true);
    assert.equal(material.stencilRef, 1);
    assert.equal(material.stencilFunc, AlwaysStencilFunc);
    assert.deepEqual([material.stencilFail, material.stencilZFail, material.stencilZPass], [ReplaceStencilOp, ReplaceStencilOp, ReplaceStencilOp]);
    assert.equal(material.depthWrite, false);
    assert.equal(material.colorWrite, colorWrite, JSON.stringify(params));
    assert.equal(material.transparent, true);
  }
});

test('masked content tests the stencil by its mode; unmasked children stay untested', () => {
  const include = band({ id: 'in', maskEnabled: true, maskMode: 'include', children: [core({ id: 'free' })] });
  const exclude = runeRing({ id: 'out', maskEnabled: true, maskMode: 'other' });
  const loose = core({ id: 'truthy', maskEnabled: 1 });
  const { root } = assemble(doc([circle([mask(), include, exclude, loose])]));
  const inMat = layerObject(root, 'in').material;
  assert.equal(inMat.stencilWrite, true);
  assert.equal(inMat.stencilRef, 1);
  assert.equal(inMat.stencilFunc, EqualStencilFunc);
  assert.deepEqual([inMat.stencilFail, inMat.stencilZFail, inMat.stencilZPass], [KeepStencilOp, KeepStencilOp, KeepStencilOp]);
  const glyphs = [];
  layerObject(root, 'out').traverse((n) => n.material && glyphs.push(n.material));
  assert.ok(glyphs.length > 0 && glyphs.every((m) => m.stencilWrite && m.stencilFunc === NotEqualStencilFunc));
  assert.equal(firstMaterial(layerObject(root, 'free')).stencilWrite, false);
  assert.equal(firstMaterial(layerObject(root, 'truthy')).stencilWrite, false);
});

test('without any masking circle, mask-enabled layers draw unmasked', () => {
  const { root } = assemble(doc([circle([band({ id: 'in', maskEnabled: true, maskMode: 'include' })])]));
  assert.equal(layerObject(root, 'in').material.stencilWrite, false);
});

test('a hidden masking circle, even deep below a hidden layer, still turns masking on', () => {
  const hiddenMask = band({ visible: false, children: [mask()] });
  const { root } = assemble(doc([circle([hiddenMask, band({ id: 'in', maskEnabled: true, maskMode: 'include' })])]));
  const material = layerObject(root, 'in').material;
  assert.equal(material.stencilWrite, true);
  assert.equal(material.stencilFunc, EqualStencilFunc);
});

test('theme opacity multiplies each distinct material of a layer once and leaves child layers to their own', () => {
  const particles = layer('Effect', 'Particles', { radius: 1, count: 60 }, { id: 'p' });
  const parent = band({ id: 'parent', opacity: 0.5, children: [core({ id: 'kid' })] }, { opacity: 0.4 });
  const { root } = assemble(doc([circle([particles, parent], { opacity: 0.5 })]));
  const dots = layerObject(root, 'p').children;
  assert.equal(dots.length, 60);
  assert.ok(dots.every((d) => Math.abs(d.material.opacity - 0.45) < 1e-12 && d.material.transparent));
  assert.ok(Math.abs(layerObject(root, 'parent').material.opacity - 0.2) < 1e-12);
  // The child's own theme opacity is the circle's 0.5 inherited through its parent: it replaces, not multiplies.
  assert.equal(firstMaterial(layerObject(root, 'kid')).opacity, 0.5);
});

test('theme opacity is clamped to [0, 1]', () => {
  for (const [opacity, expected] of [[2, 1], [-1, 0], [0.25, 0.25]]) {
    const { root } = assemble(doc([circle([core({ id: 'k' })], { opacity })]));
    assert.equal(firstMaterial(layerObject(root, 'k')).opacity, expected);
  }
});
