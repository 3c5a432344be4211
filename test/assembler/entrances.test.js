import test from 'node:test';
import assert from 'node:assert/strict';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { assemble, band, circle, core, doc, firstMaterial, layer, layerObject } from './fixtures.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) < eps;

function entrance(containerAnimation, { children = [band({ id: 'b' })], ...extra } = {}) {
  const built = assemble(doc([circle(children, { id: 'c', containerAnimation, ...extra })]));
  const object = layerObject(built.root, 'c');
  return { ...built, object, record: () => object.userData._animStates?.at(-1) };
}

test('easing curves', () => {
  const ease = (x, name) => new ArcanixAssembler()._applyEasing(x, name);
  const cases = [
    ['linear', 0.3, 0.3],
    ['easeIn', 0.5, 0.25],
    ['easeOut', 0.5, 0.75],
    ['easeInOut', 0.25, 0.125],
    ['easeInOut', 0.75, 0.875],
    ['bounce', 0.5, 0.75],
    [undefined, 0.5, 0.75],
  ];
  for (const [name, x, expected] of cases) assert.ok(near(ease(x, name), expected), `${name} at ${x}`);
});

test('no entrance, or an unknown one, leaves the circle in place and adds no record', () => {
  for (const containerAnimation of [{ type: 'none' }, {}, { type: 'spin' }, { type: 7 }, null]) {
    const { object, animate, assembler } = entrance(containerAnimation, { positionZ: 1 });
    animate(0.5);
    assert.equal(object.position.z, 1);
    assert.equal(object.userData._animStates, undefined);
    assert.equal(assembler.animations.length, 0);
  }
});

test('a rise comes up from its distance below, waiting for its delay', () => {
  const { object, animate, record } = entrance({ type: 'rise', distance: 2, duration: 1, delay: 0.5, easing: 'linear' });
  assert.equal(object.position.z, -2);
  const table = [[0, -2], [0.5, -2], [1, -1], [1.5, 0], [4, 0]];
  for (const [t, z] of table) {
    animate(t);
    assert.ok(near(object.position.z, z), `T ${t}`);
    assert.equal(record().containerAnimCompleted, t >= 1.5, `T ${t}`);
  }
  assert.deepEqual(Object.keys(record()), [
    'containerAnimType', 'containerAnimAxis', 'containerAnimSign', 'containerAnimStartValue', 'containerAnimFinalValue',
    'containerAnimDistance', 'containerAnimDuration', 'containerAnimDelay', 'containerAnimEasing', 'containerAnimCompleted', 'lastTime',
  ]);
  assert.deepEqual(
    { ...record(), containerAnimCompleted: undefined },
    { containerAnimType: 'rise', containerAnimAxis: 'z', containerAnimSign: -1, containerAnimStartValue: -2, containerAnimFinalValue: 0, containerAnimDistance: 2, containerAnimDuration: 1, containerAnimDelay: 0.5, containerAnimEasing: 'linear', containerAnimCompleted: undefined, lastTime: null },
  );
});

test('drop and the slides arrive from their sides at start, middle and end', () => {
  const cases = [
    ['drop', 'z', [2, 1, 0]],
    ['slideLeft', 'x', [3, 2, 1]],
    ['slideRight', 'x', [-1, 0, 1]],
  ];
  for (const [type, axis, [start, middle, end]] of cases) {
    const { object, animate } = entrance({ type, duration: 2, easing: 'linear' }, { positionX: 1 });
    animate(0);
    assert.ok(near(object.position[axis], start), `${type} start`);
    animate(1);
    assert.ok(near(object.position[axis], middle), `${type} middle`);
    animate(2);
    assert.ok(near(object.position[axis], end), `${type} end`);
  }
});

test('entrance defaults: durations per kind, 0.01 at least, ease out except draw-on', () => {
  const cases = [
    [{ type: 'fadeIn' }, 1.5, 'easeOut'],
    [{ type: 'drawOn' }, 2, 'linear'],
    [{ type: 'rise' }, 1, 'easeOut'],
    [{ type: 'deploy' }, 1, 'easeOut'],
    [{ type: 'fadeIn', duration: 0, delay: -3, easing: '' }, 0.01, 'easeOut'],
    [{ type: 'drop', duration: '5', easing: 'easeIn' }, 1, 'easeIn'],
  ];
  for (const [anim, duration, easing] of cases) {
    const state = entrance(anim).record();
    assert.equal(state.containerAnimDuration, duration, anim.type);
    assert.equal(state.containerAnimEasing, easing, anim.type);
    assert.equal(state.containerAnimDelay, 0, anim.type);
  }
  const { object, animate } = entrance({ type: 'rise', distance: 'far' });
  assert.equal(object.position.z, -2);
  animate(0.5);
  assert.ok(near(object.position.z, -2 + 2 * 0.75));
});

test('a fade-in fades every material once from its base opacity; the background shows at once', () => {
  const particles = layer('Effect', 'Particles', { radius: 1, count: 20 }, { id: 'p' });
  const { object, animate, record } = entrance(
    { type: 'fadeIn', duration: 2, easing: 'linear' },
    { children: [particles, band({ id: 'b' }, { opacity: 0.4 })], circleBackground: { enabled: true, color: '#000000', opacity: 0.5 } },
  );
  const shared = firstMaterial(layerObject(object, 'p'));
  const bandMaterial = layerObject(object, 'b').material;
  const disc = object.children.at(-1);
  assert.equal(shared.opacity, 0);
  assert.equal(disc.material.opacity, 0.5);
  animate(1);
  assert.ok(near(shared.opacity, 0.45) && near(bandMaterial.opacity, 0.2));
  animate(2);
  assert.ok(near(shared.opacity, 0.9) && near(bandMaterial.opacity, 0.4));
  assert.equal(record().containerAnimCompleted, true);
  assert.equal(disc.material.opacity, 0.5);
  assert.deepEqual(Object.keys(record()), ['containerAnimType', 'containerAnimDuration', 'containerAnimDelay', 'containerAnimEasing', 'containerAnimCompleted', 'lastTime']);
});

test('opacity animations of layers inside a faded-in circle never show', () => {
  const flicker = core({ id: 'k', animation: { flickerEnabled: true, flickerIntensity: 1 } });
  const { object, animate } = entrance({ type: 'fadeIn', duration: 1, easing: 'linear' }, { children: [flicker] });
  const material = firstMaterial(layerObject(object, 'k'));
  animate(0.5);
  assert.ok(near(material.opacity, 0.5));
  animate(3.33);
  assert.equal(material.opacity, 1);
});

test('a circle that fades in and also flickers or expands keeps its pre-fade opacities as base', () => {
  for (const animation of [{ flickerEnabled: true, flickerIntensity: 0.5 }, { expandFadeEnabled: true, expandDuration: 2 }]) {
    const { object, animate } = entrance({ type: 'fadeIn', duration: 1 }, { animation, children: [core({ id: 'k' })] });
    animate(5);
    const opacity = firstMaterial(layerObject(object, 'k')).opacity;
    assert.ok(opacity > 0.4, JSON.stringify(animation));
  }
});

test('a circle fading in inside a fading circle ends at its full opacity', () => {
  const inner = circle([core({ id: 'k' })], { id: 'inner', containerAnimation: { type: 'fadeIn', duration: 1 } });
  const { object, animate } = entrance({ type: 'fadeIn', duration: 1 }, { children: [inner] });
  animate(0);
  animate(2);
  assert.equal(firstMaterial(layerObject(object, 'k')).opacity, 1);
});

test('a draw-on reveals each geometry by its element count, rounding up', () => {
  const ring = layer('Shape', 'Circle', { radius: 0.5 }, { id: 's' });
  const { object, animate, record } = entrance({ type: 'drawOn', delay: 1 }, { children: [ring], circleBackground: { enabled: true } });
  const geometry = layerObject(object, 's').geometry;
  assert.equal(geometry.attributes.position.count, 65);
  assert.deepEqual(geometry.drawRange, { start: 0, count: 0 });
  animate(0.5);
  assert.deepEqual(geometry.drawRange, { start: 0, count: 0 });
  animate(2);
  assert.deepEqual(geometry.drawRange, { start: 0, count: 33 });
  animate(3);
  assert.deepEqual(geometry.drawRange, { start: 0, count: Infinity });
  assert.equal(record().containerAnimCompleted, true);
  assert.equal(object.children.at(-1).geometry.drawRange.count, Infinity);
});

test('a deploy flies from its start point, the root origin by default, to the circle place', () => {
  const { object, animate, record } = entrance({ type: 'deploy', easing: 'linear', duration: 2 }, { positionX: 1, positionY: 2, positionZ: 0.4 });
  assert.deepEqual(object.position.toArray(), [0, 0, 0]);
  animate(1);
  assert.ok(near(object.position.x, 0.5) && near(object.position.y, 1) && near(object.position.z, 0.2));
  animate(2);
  assert.deepEqual(object.position.toArray(), [1, 2, 0.4]);
  assert.equal(record().containerAnimFinalZ, 0.4);
  const away = entrance({ type: 'deploy', startX: -1, startY: 'x', startZ: 2 });
  assert.deepEqual(away.object.position.toArray(), [-1, 0, 2]);
});

test('a post-orbit takes over at the end of a moving entrance and circles its centre', () => {
  const { object, animate, record } = entrance({ type: 'rise', duration: 1, postOrbit: {} }, { positionX: 0.7, positionZ: 0.3 });
  animate(1);
  assert.ok(near(object.position.x, 1.5) && near(object.position.y, 0) && near(object.position.z, 0.3));
  assert.equal(record().containerAnimCompleted, false);
  animate(1 + Math.PI / 2);
  assert.ok(near(object.position.x, 0) && near(object.position.y, 1.5));
  animate(1 + 2 * Math.PI);
  assert.ok(near(object.position.x, 1.5) && near(object.position.y, 0));
  const off = entrance({ type: 'rise', duration: 1, postOrbit: { enabled: false } }, { positionX: 0.7 });
  off.animate(3);
  assert.ok(near(off.object.position.x, 0.7) && near(off.object.position.z, 0));
  const custom = entrance({ type: 'slideLeft', duration: 1, postOrbit: { centerX: 1, centerY: -1, radius: 2, speed: 2, phase: Math.PI } });
  custom.animate(1.5);
  assert.ok(near(custom.object.position.x, 1 + 2 * Math.cos(Math.PI + 1)) && near(custom.object.position.y, -1 + 2 * Math.sin(Math.PI + 1)));
});

test('fade-in and draw-on ignore the post-orbit', () => {
  const { object, animate } = entrance({ type: 'fadeIn', duration: 1, postOrbit: {} }, { positionX: 0.5 });
  animate(3);
  assert.equal(object.position.x, 0.5);
});

test('an orbit entrance circles the circle place from its first call, forward and back', () => {
  const { object, animate, record } = entrance({ type: 'orbit' }, { positionX: 1, positionY: 1 });
  assert.deepEqual(object.position.toArray(), [1, 1, 0]);
  animate(0);
  assert.ok(near(object.position.x, 2.5) && near(object.position.y, 1));
  animate(Math.PI / 2);
  assert.ok(near(object.position.x, 1) && near(object.position.y, 2.5));
  animate(0);
  assert.ok(near(record().orbitAngle, 0));
  assert.deepEqual(Object.keys(record()), ['containerAnimType', 'orbitRadius', 'orbitSpeed', 'orbitAngle', 'lastTime']);
});

test('a moving entrance writes the position after the circle own orbit, deciding its axes', () => {
  const { object, animate, record } = entrance(
    { type: 'slideRight', duration: 1, easing: 'linear', distance: 1 },
    { animation: { orbitSpeed: 1, orbitRadius: 0.5 } },
  );
  assert.equal(object.userData._animStates.length, 2);
  assert.equal(object.userData._animStates[0].containerAnimType, undefined);
  assert.equal(record().containerAnimType, 'slideRight');
  animate(0);
  animate(0.5);
  assert.ok(near(object.position.x, -0.5));
  assert.ok(near(object.position.y, 0.5 * Math.sin(0.5)));
});

test('circle entrances ignore the circle own speed but follow the document speed', () => {
  const config = doc([circle([band()], { id: 'c', speed: 5, containerAnimation: { type: 'rise', duration: 4, easing: 'linear' } })], { speed: 2 });
  const { root, animate } = assemble(config);
  animate(1);
  assert.ok(near(layerObject(root, 'c').position.z, -1));
});
