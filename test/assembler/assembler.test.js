import test from 'node:test';
import assert from 'node:assert/strict';
import { Group } from 'three';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { assemble, band, circle, core, doc, layerObject, layerObjects, runeRing } from './fixtures.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) < eps;

test('a new assembler holds an empty group, no animations and no document', () => {
  const assembler = new ArcanixAssembler();
  assert.ok(assembler.group instanceof Group);
  assert.equal(assembler.group.children.length, 0);
  assert.deepEqual(assembler.animations, []);
  assert.equal(assembler.config, null);
});

test('a document without layers gives a root lying in the ground plane with only the drop target', () => {
  const config = { speed: 1 };
  const { assembler, root, animate } = assemble(config);
  assert.equal(root.rotation.x, -Math.PI / 2);
  assert.equal(root.children.length, 1);
  const [target] = root.children;
  assert.equal(target.userData.isDropTarget, true);
  assert.equal(target.material.visible, false);
  assert.equal(target.position.z, 0.05);
  assert.deepEqual([target.geometry.parameters.width, target.geometry.parameters.height], [3, 3]);
  assert.equal(assembler.group, root);
  assert.equal(assembler.config, config);
  assert.equal(typeof root.userData.onAnimate, 'function');
  animate(1);
});

test('the root tells the time factor onAnimate applies, and keeps it out of copies of its user data', () => {
  const cases = [
    [2, 2],
    [0.5, 0.5],
    [0, 1],
    [Number.NaN, 1],
    ['x', 1],
    [undefined, 1],
  ];
  for (const [speed, expected] of cases) {
    const { root } = assemble({ speed, layers: [] });
    assert.equal(root.userData.timeScale, expected, String(speed));
    assert.ok(!('timeScale' in JSON.parse(JSON.stringify(root.userData))), String(speed));
  }
});

test('top-level objects come in document order with the drop target last, and only child layers are marked as layer roots', () => {
  const inner = band({ id: 'inner' });
  const { root } = assemble(doc([circle([inner], { id: 'a' }), circle([], { id: 'b' })]));
  assert.deepEqual(root.children.map((c) => c.userData.layerId ?? 'drop'), ['a', 'b', 'drop']);
  const a = layerObject(root, 'a');
  assert.equal(a.userData.isArcanixContainer, true);
  assert.equal(a._isLayerRoot, undefined);
  const child = layerObject(root, 'inner');
  assert.equal(child._isLayerRoot, true);
  assert.equal(child.userData._isLayerRoot, undefined);
  assert.equal(child.parent, a);
  assert.equal(child.userData.isArcanixContainer, undefined);
});

test('a hidden layer adds nothing, not even its children, and moves no draw order number', () => {
  const hidden = band({ id: 'hidden', visible: false, children: [band({ id: 'under' })] });
  const { root } = assemble(doc([circle([hidden, band({ id: 'shown' })])]));
  assert.equal(layerObjects(root, 'hidden').length + layerObjects(root, 'under').length, 0);
  assert.equal(layerObject(root, 'shown').renderOrder, 10001);
});

test('an unknown component key is warned about and skipped with its children while its siblings are built', (t) => {
  const warn = t.mock.method(console, 'warn', () => {});
  const odd = { id: 'odd', type: 'Ring', style: 'Wobbly', children: [band({ id: 'lost' })] };
  const { root } = assemble(doc([circle([odd, band({ id: 'kept' })])]));
  assert.deepEqual(warn.mock.calls.map((c) => c.arguments), [['[ArcanixAssembler] Unknown component type: Ring_Wobbly']]);
  assert.equal(layerObjects(root, 'lost').length, 0);
  assert.equal(layerObjects(root, 'kept').length, 1);
});

test('a builder that throws is logged with the layer id and skipped with its subtree', (t) => {
  const error = t.mock.method(console, 'error', () => {});
  // The rune builders refuse absurd glyph counts.
  const broken = runeRing({ id: 'broken', children: [band({ id: 'below' })] }, { count: 1e9 });
  const { root } = assemble(doc([circle([broken, band({ id: 'sibling' })])]));
  assert.equal(error.mock.calls.length, 1);
  const [message, cause] = error.mock.calls[0].arguments;
  assert.equal(message, '[ArcanixAssembler] Error creating layer broken:');
  assert.ok(cause instanceof Error);
  assert.equal(layerObjects(root, 'below').length, 0);
  assert.equal(layerObjects(root, 'sibling').length, 1);
});

test('builder arguments take the assembler substitutes only for absent or null params', () => {
  const calls = [];
  const assembler = new ArcanixAssembler();
  assembler._invokeFactory = function record(builder, key, params, colour) {
    calls.push({ key, params });
    return ArcanixAssembler.prototype._invokeFactory.call(this, (...args) => {
      calls.at(-1).args = args;
      return builder(...args);
    }, key, params, colour);
  };
  assembler.assemble(
    doc([
      circle([
        bare('Effect', 'LightPillar', { height: null, opacity: 0.5 }),
        bare('Ring', 'Segmented', { radius: 1 }),
        bare('Shape', 'Circle', { radius: 0.4 }),
        bare('Rune', 'Ring', { radius: 1, count: 3, seed: null }),
      ]),
    ]),
  );
  const argsOf = (key) => calls.find((c) => c.key === key).args;
  assert.deepEqual(argsOf('Group_Container'), []);
  const pillar = argsOf('Effect_LightPillar');
  assert.deepEqual([pillar[0], pillar[1], pillar[3], pillar[4]], [3, 0.2, 0.5, 2]);
  assert.deepEqual(argsOf('Ring_Segmented')[2], { segments: 8, arcFraction: 0.7, lineWidth: 0.02, arcStart: 0 });
  const shape = argsOf('Shape_Circle');
  assert.deepEqual([shape[0], shape[1], shape[4], shape[7]], [0.4, 64, false, 0]);
  assert.equal(argsOf('Rune_Ring')[3], 42);
});

function bare(type, style, params) {
  return { id: `${type}-${style}`, type, style, params };
}

test('a transform sets position, rotation and scale, with 0 or NaN scale components counting as 1', () => {
  const aura = bare('Effect', 'Aura', { radius: 1 });
  aura.id = 'aura';
  aura.transform = { position: { x: 1, y: NaN, z: 0.3 }, rotation: { z: 0.5 }, scale: { x: 0, y: 2, z: NaN } };
  const object = layerObject(assemble(doc([circle([aura])])).root, 'aura');
  assert.deepEqual(object.position.toArray(), [1, 0, 0.3]);
  assert.deepEqual([object.rotation.x, object.rotation.y, object.rotation.z], [0, 0, 0.5]);
  assert.deepEqual(object.scale.toArray(), [1, 2, 1]);
});

test('an aura keeps its builder offset unless a transform position replaces it', () => {
  const plain = bare('Effect', 'Aura', { radius: 1 });
  plain.id = 'plain';
  const moved = { ...bare('Effect', 'Aura', { radius: 1 }), id: 'moved', transform: { position: { x: 0, y: 0, z: 0.2 } } };
  const { root } = assemble(doc([circle([plain, moved])]));
  assert.equal(layerObject(root, 'plain').position.z, -0.05);
  assert.equal(layerObject(root, 'moved').position.z, 0.2);
});

test('a repeated layer yields one full copy per count step around its own place', () => {
  const child = core({ id: 'moon', animation: { rotateSpeed: 1 } });
  const repeated = band({ id: 'sat', transform: { position: { x: 2, y: 0, z: 0 } }, repeat: { count: 4, radius: 1 }, children: [child] });
  const { root } = assemble(doc([circle([repeated])]));
  const copies = layerObjects(root, 'sat');
  assert.equal(copies.length, 4);
  const expected = [[3, 0], [2, 1], [1, 0], [2, -1]];
  copies.forEach((copy, i) => {
    assert.ok(near(copy.position.x, expected[i][0]) && near(copy.position.y, expected[i][1]), `copy ${i}`);
    assert.equal(copy.rotation.z, 0);
    assert.equal(copy.children.filter((c) => c.userData.layerId === 'moon').length, 1);
  });
  assert.equal(layerObjects(root, 'moon').every((m) => m.userData._animStates.length === 1), true);
});

test('copies turn to the tangent when asked, and the count is not rounded down', () => {
  const repeated = band({ id: 'r', repeat: { count: 2.5, radius: 1, startAngle: 0.1, rotateToTangent: true } });
  const copies = layerObjects(assemble(doc([circle([repeated])])).root, 'r');
  assert.equal(copies.length, 3);
  const step = (Math.PI * 2) / 2.5;
  copies.forEach((copy, i) => {
    const angle = 0.1 + step * i;
    assert.ok(near(copy.rotation.z, angle + Math.PI / 2), `copy ${i}`);
    assert.ok(near(copy.position.x, Math.cos(angle)) && near(copy.position.y, Math.sin(angle)));
  });
});

test('a repeat whose count is 1, not a number or not finite gives one unplaced object', () => {
  for (const count of [1, '4', NaN, Infinity, null]) {
    const copies = layerObjects(assemble(doc([circle([band({ id: 'r', repeat: { count, radius: 1 } })])])).root, 'r');
    assert.equal(copies.length, 1, `count ${count}`);
    assert.deepEqual(copies[0].position.toArray(), [0, 0, 0]);
  }
});

test('a repeat count too large to build is reported and the layer skipped', (t) => {
  const error = t.mock.method(console, 'error', () => {});
  const { root } = assemble(doc([circle([band({ id: 'huge', repeat: { count: 1e12 } }), band({ id: 'ok' })])]));
  assert.equal(layerObjects(root, 'huge').length, 0);
  assert.equal(layerObjects(root, 'ok').length, 1);
  assert.equal(error.mock.calls[0].arguments[0], '[ArcanixAssembler] Error creating layer huge:');
});

test('circle positions are added after transform and repeat', () => {
  const c = circle([], { id: 'c', positionX: 1, positionY: -2, positionZ: 0.5, positionW: 9, transform: { position: { x: 1, y: 1, z: 1 } } });
  const object = layerObject(assemble(doc([c])).root, 'c');
  assert.deepEqual(object.position.toArray(), [2, -1, 1.5]);
  const text = circle([], { id: 't', positionX: '3' });
  assert.deepEqual(layerObject(assemble(doc([text])).root, 't').position.toArray(), [0, 0, 0]);
});

test('malformed nested fields count as absent and any JSON value shaped like a document assembles', (t) => {
  t.mock.method(console, 'warn', () => {});
  t.mock.method(console, 'error', () => {});
  const junk = [
    null,
    42,
    'text',
    [],
    { type: 'Ring', style: 'Band', params: null, transform: null, repeat: 'x', animation: [], children: {} },
    {
      id: 'weird',
      type: 'Group',
      style: 'Container',
      children: [null, 7, 'a', [band()], { type: 'Effect', style: 'Core', params: [], transform: { position: null, rotation: 5, scale: [] } }],
      containerAnimation: { type: 'rise', postOrbit: 'yes', distance: '2' },
      circleBackground: [],
      animation: { speedCurve: null, rotateSpeed: 1 },
      maskEnabled: 'true',
    },
    { type: 'Effect', style: 'MaskCircle', params: 'fill' },
    { type: 'Ring', style: 'Band', animation: null, containerAnimation: null, circleBackground: null, repeat: null },
  ];
  const documents = [null, 3, 'doc', [], {}, { layers: null }, { layers: 'abc' }, { layers: junk, speed: 'x' }, { layers: [junk[5]], opacity: NaN }];
  for (const config of documents) {
    const { root, animate } = assemble(config);
    for (const time of [0, 0.5, 3]) animate(time);
    assert.equal(root.children.at(-1).userData.isDropTarget, true);
  }
});

test('each assemble builds everything anew and replaces group, animations and document', () => {
  const assembler = new ArcanixAssembler();
  const config = doc([circle([band({ id: 'b', animation: { rotateSpeed: 1 } })])]);
  const first = assembler.assemble(config);
  const firstAnimations = assembler.animations;
  const second = assembler.assemble(config);
  assert.notEqual(first, second);
  assert.notEqual(firstAnimations, assembler.animations);
  assert.equal(assembler.animations.length, 1);
  assert.notEqual(layerObject(first, 'b').material, layerObject(second, 'b').material);
  assert.equal(assembler.group, second);
});

test('every built-in preset assembles without complaint and animates to finite poses', async (t) => {
  const { BUILTIN_PRESETS, normalizeConfigArcanixs } = await import('../../web/model/index.js');
  const warn = t.mock.method(console, 'warn');
  const error = t.mock.method(console, 'error');
  for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
    const config = normalizeConfigArcanixs(structuredClone(preset));
    const { root, animate } = assemble(config);
    let layerCount = 0;
    root.traverse((node) => {
      if (node.userData.layerId !== undefined) layerCount += 1;
    });
    assert.ok(layerCount > 3, key);
    for (const time of [0, 0.4, 1.7, 6]) animate(time);
    root.traverse((node) => {
      const values = [...node.position.toArray(), ...node.scale.toArray(), node.rotation.z, node.material?.opacity ?? 0];
      assert.ok(values.every(Number.isFinite), `${key}: ${node.userData.layerId}`);
    });
  }
  assert.deepEqual(error.mock.calls.map((c) => c.arguments[0]), []);
  assert.deepEqual(warn.mock.calls.map((c) => c.arguments[0]), []);
});

test('a filled polygon without sides draws nothing while its children still draw', (t) => {
  const error = t.mock.method(console, 'error', () => {});
  const child = band({ id: 'child' });
  const polygon = { id: 'poly', type: 'Shape', style: 'Polygon', params: { radius: 1, fillOpacity: 0.5 }, children: [child] };
  const { root } = assemble(doc([circle([polygon])]));
  assert.equal(error.mock.calls.length, 0);
  assert.equal(layerObjects(root, 'poly').length, 1);
  assert.equal(layerObject(root, 'child').parent, layerObject(root, 'poly'));
});
