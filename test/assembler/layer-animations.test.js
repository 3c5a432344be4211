import test from 'node:test';
import assert from 'node:assert/strict';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { assemble, band, circle, core, doc, firstMaterial, layer, layerObject, layerObjects } from './fixtures.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) < eps;
const single = (animation, extra = {}) => {
  const config = doc([circle([core({ id: 'k', animation, ...extra })])]);
  const built = assemble(config);
  return { ...built, object: layerObject(built.root, 'k') };
};

test('a default animation block leaves the layer at rest and still keeps exactly one state record', () => {
  const animation = { rotateSpeed: 0, orbitSpeed: 0, orbitRadius: 0, orbitPhase: 0, pulseEnabled: false, pulseSpeed: 2, pulseMagnitude: 0.1 };
  const { object, animate } = single(animation, { transform: { position: { x: 0.3, y: 0.2, z: 0 }, rotation: { z: 0.4 } } });
  for (const t of [0, 1, 2.5]) animate(t);
  assert.deepEqual(object.position.toArray(), [0.3, 0.2, 0]);
  assert.equal(object.rotation.z, 0.4);
  assert.deepEqual(object.scale.toArray(), [1, 1, 1]);
  assert.equal(object.userData._animStates.length, 1);
  assert.deepEqual(Object.keys(object.userData._animStates[0]), ['rotateAngle', 'orbitAngle', 'lastTime']);
  assert.equal(JSON.stringify(object.userData._animStates[0]), '{"rotateAngle":0,"orbitAngle":0,"lastTime":2.5}');
});

test('a stepped rotation shows whole steps of the accumulated angle, rounding toward minus infinity', () => {
  const forward = single({ rotateSpeed: 1, rotateStep: 90 });
  forward.animate(0);
  forward.animate(1.5);
  assert.equal(forward.object.userData._animStates[0].rotateAngle, 1.5);
  assert.equal(forward.object.rotation.z, 0);
  forward.animate(1.6);
  assert.ok(near(forward.object.rotation.z, Math.PI / 2));
  const backward = single({ rotateSpeed: -1, rotateStep: 90 });
  backward.animate(0);
  backward.animate(0.01);
  assert.ok(near(backward.object.rotation.z, -Math.PI / 2));
});

test('rotation and orbit advance by the step since the previous call, never backwards', () => {
  const { object, animate } = single({ rotateSpeed: 1, orbitSpeed: 0.5, orbitRadius: 1 });
  const state = object.userData._animStates[0];
  animate(5);
  assert.equal(state.lastTime, 5);
  assert.equal(object.rotation.z, 0);
  assert.ok(near(object.position.x, 1) && near(object.position.y, 0));
  animate(3);
  assert.equal(state.lastTime, 3);
  assert.equal(state.rotateAngle, 0);
  animate(4);
  assert.equal(state.rotateAngle, 1);
  assert.equal(state.orbitAngle, 0.5);
  assert.ok(near(object.position.x, Math.cos(0.5)) && near(object.position.y, Math.sin(0.5)));
});

test('an orbit starts at its phase on the first call', () => {
  const { object, animate } = single({ orbitSpeed: 0.5, orbitRadius: 1, orbitPhase: Math.PI / 2 }, { transform: { position: { x: 2, y: 3, z: 0 } } });
  animate(0);
  assert.ok(near(object.position.x, 2) && near(object.position.y, 4));
});

test('the pulse is a function of time alone while rotation integrates over the calls', () => {
  const animation = { rotateSpeed: 1, pulseEnabled: true, pulseSpeed: 2, pulseMagnitude: 0.1 };
  const stepped = single(animation);
  for (const t of [0, 0.5, 1, 2]) stepped.animate(t);
  const jumped = single(animation);
  jumped.animate(2);
  const p = 1 + Math.sin(2 * 2) * 0.1;
  for (const built of [stepped, jumped]) assert.ok(near(built.object.scale.x, p) && near(built.object.scale.z, p));
  assert.equal(stepped.object.rotation.z, 2);
  assert.equal(jumped.object.rotation.z, 0);
});

test('document speed unset, 0 or not a number counts as 1 for the animation time', () => {
  for (const speed of [undefined, 0, NaN, 'x']) {
    const config = doc([circle([band({ id: 'b', animation: { rotateSpeed: 1 } })], { speed: 1, containerAnimation: { type: 'rise', duration: 2, easing: 'linear' } })], { speed });
    const { root, animate } = assemble(config);
    animate(0);
    animate(1);
    assert.equal(layerObject(root, 'b').rotation.z, 1, `speed ${speed}`);
    assert.ok(near(layerObject(root, config.layers[0].id).position.z, -1), `speed ${speed}`);
  }
});

test('a circle speed replaces the document speed as theme speed while the document speed scales all time', () => {
  const config = doc([circle([band({ id: 'b', animation: { rotateSpeed: 1 } })], { speed: 2 })], { speed: 3 });
  const { root, animate } = assemble(config);
  animate(0);
  animate(1);
  assert.equal(layerObject(root, 'b').rotation.z, 6);
  config.speed = 1; // read at every call: T goes from 3 to 4
  animate(4);
  assert.equal(layerObject(root, 'b').rotation.z, 8);
});

test('a document speed of 0 holds layer animations still while circle entrances play', () => {
  const config = { speed: 0, layers: [circle([band({ id: 'b', animation: { rotateSpeed: 1 } })], { id: 'c', containerAnimation: { type: 'rise', duration: 1 } })] };
  const { root, animate } = assemble(config);
  animate(0);
  animate(2);
  assert.equal(layerObject(root, 'b').rotation.z, 0);
  assert.equal(layerObject(root, 'c').position.z, 0);
});

test('the speed curve warps rotation by the factor at the current call', () => {
  const assembler = new ArcanixAssembler();
  const curve = (fields) => ({ speedCurve: { type: 'sine', ...fields } });
  assert.equal(assembler._resolveSpeedScale({}, 1), 1);
  assert.equal(assembler._resolveSpeedScale({ speedCurve: { type: 'square', amplitude: 5 } }, 1), 1);
  assert.equal(assembler._resolveSpeedScale(curve({}), 0.3), 1);
  // offset 1, amplitude 1, frequency 1: the sine term is -1 at a quarter to the next whole time.
  assert.ok(near(assembler._resolveSpeedScale(curve({ amplitude: 1, offset: 1 }), 0.75), 0));
  assert.ok(near(assembler._resolveSpeedScale(curve({ amplitude: 2, offset: 0.5, frequency: 0.5, phase: 1 }), 1), 0.5 + 2 * Math.sin(Math.PI + 1)));
  const { object, animate } = single({ rotateSpeed: 1, ...curve({ amplitude: 1, offset: 1 }) });
  animate(0.5);
  animate(0.75);
  assert.ok(near(object.rotation.z, 0));
  animate(1);
  assert.ok(near(object.rotation.z, 0.25));
});

test('flicker steps the opacity by a pseudo-random factor per step', () => {
  const { object, animate } = single({ flickerEnabled: true, flickerSpeed: 4, flickerIntensity: 0.5 });
  const material = firstMaterial(object);
  for (const t of [0, 0.3, 0.62, 1.1]) {
    animate(t);
    const n = Math.floor(t * 4);
    assert.ok(near(material.opacity, 1 - 0.5 * Math.abs(Math.sin(n * 127.1 + 311.7))), `t ${t}`);
  }
  const slow = single({ flickerEnabled: true, flickerSpeed: 0, flickerIntensity: 1 });
  slow.animate(9.9);
  assert.ok(near(firstMaterial(slow.object).opacity, 1 - Math.abs(Math.sin(311.7))));
  slow.animate(10);
  assert.ok(near(firstMaterial(slow.object).opacity, 1 - Math.abs(Math.sin(127.1 + 311.7))));
  const flat = single({ flickerEnabled: true, flickerIntensity: 0 });
  flat.animate(1.3);
  assert.equal(firstMaterial(flat.object).opacity, 1);
});

test('expand-and-fade grows and fades over each cycle, its end scale at least 1.01', () => {
  const { object, animate } = single({ expandFadeEnabled: true, expandScale: 1, expandDuration: 2 }, { transform: { scale: { x: 2, y: 2, z: 2 } } });
  animate(0);
  assert.deepEqual(object.scale.toArray(), [2, 2, 2]);
  assert.equal(firstMaterial(object).opacity, 1);
  animate(1.999);
  assert.ok(near(object.scale.x, 2 * (1 + 0.01 * 0.9995), 1e-9));
  assert.ok(firstMaterial(object).opacity < 0.001);
  const big = single({ expandFadeEnabled: true, expandScale: 3, expandPhase: 0.25 });
  big.animate(0);
  assert.ok(near(big.object.scale.x, 1.5) && near(firstMaterial(big.object).opacity, 0.75));
});

test('with pulse and expand-and-fade the scale follows expand-and-fade only', () => {
  const { object, animate } = single({ pulseEnabled: true, pulseSpeed: 2, pulseMagnitude: 0.5, expandFadeEnabled: true, expandDuration: 2, expandScale: 1.5 });
  animate(1);
  assert.ok(near(object.scale.x, 1.25));
});

test('a light pillar breathes its materials between 0.3 and 1 of their base', () => {
  const pillar = layer('Effect', 'LightPillar', { height: 2, opacity: 0.8, glowLayers: 2 }, { id: 'p' });
  const { root, animate } = assemble(doc([circle([pillar], { speed: 2 })]));
  const cones = layerObject(root, 'p').children;
  assert.equal(cones.length, 3);
  const bases = cones.map((c) => c.material.opacity);
  animate(0.7);
  const s = 0.7 * 2;
  const a = 0.65 + 0.25 * Math.sin(1.8 * s) + 0.1 * Math.sin(5.3 * s);
  cones.forEach((cone, i) => assert.ok(near(cone.material.opacity, bases[i] * a)));
});

test('rising orbs climb by their phase and fade along a half sine, writing whatever material they carry', () => {
  const orbs = layer('Effect', 'RisingOrbs', { count: 4, radius: 0.8, riseHeight: 2, speed: 0.5 }, { id: 'o' });
  const { root, animate } = assemble(doc([circle([orbs])]));
  const children = layerObject(root, 'o').children;
  animate(0);
  children.forEach((orb, i) => {
    assert.ok(near(orb.position.z, (i / 4) * 2), `orb ${i}`);
    assert.ok(near(orb.material.opacity, 0.9 * Math.sin((Math.PI * i) / 4)), `orb ${i}`);
  });
  const replacement = children[1].material.clone();
  children[1].material = replacement;
  animate(1); // l = 0.5: orb 1 at h = 0.75
  assert.ok(near(children[1].position.z, 1.5));
  assert.ok(near(replacement.opacity, 0.9 * Math.sin(0.75 * Math.PI)));
});

test('a flickering parent overrides the opacity of its flickering child', () => {
  const child = core({ id: 'kid', animation: { flickerEnabled: true, flickerSpeed: 3, flickerIntensity: 0.2 } });
  const parent = band({ id: 'parent', animation: { flickerEnabled: true, flickerSpeed: 7, flickerIntensity: 0.9 }, children: [child] }, { opacity: 1 });
  const { root, animate } = assemble(doc([circle([parent])]));
  animate(0.55);
  const factor = 1 - 0.9 * Math.abs(Math.sin(Math.floor(0.55 * 7) * 127.1 + 311.7));
  assert.ok(near(firstMaterial(layerObject(root, 'kid')).opacity, factor));
});

test('the last writer of one property wins in registration order', () => {
  const pillar = layer('Effect', 'LightPillar', { height: 2, glowLayers: 0, opacity: 1 }, {
    id: 'p',
    animation: { flickerEnabled: true, expandFadeEnabled: true, expandDuration: 4 },
  });
  const { root, animate } = assemble(doc([circle([pillar])]));
  animate(1);
  assert.ok(near(firstMaterial(layerObject(root, 'p')).opacity, 0.75));
});

test('registrations for one circle come in the documented order', () => {
  const assembler = new ArcanixAssembler();
  const calls = [];
  for (const name of ['_registerAnimation', '_registerContainerAnimation', '_registerLightPillarAnimation', '_registerRisingOrbsAnimation', '_registerFlickerAnimation', '_registerExpandFadeAnimation']) {
    const original = assembler[name];
    assembler[name] = function spy(object, ...rest) {
      calls.push(`${name}:${object.userData.layerId}`);
      return original.call(this, object, ...rest);
    };
  }
  const animation = { rotateSpeed: 1, flickerEnabled: true, expandFadeEnabled: true };
  const pillar = layer('Effect', 'LightPillar', { height: 1 }, { id: 'p', animation });
  const c = circle([pillar], { id: 'c', animation, containerAnimation: { type: 'fadeIn' } });
  assembler.assemble(doc([c]));
  assert.deepEqual(calls, [
    '_registerAnimation:c',
    '_registerAnimation:p',
    '_registerLightPillarAnimation:p',
    '_registerFlickerAnimation:p',
    '_registerExpandFadeAnimation:p',
    '_registerContainerAnimation:c',
    '_registerFlickerAnimation:c',
    '_registerExpandFadeAnimation:c',
  ]);
  assert.equal(assembler.animations.length, 8);
});

test('each repeat copy of an orbiting layer orbits its own placed position', () => {
  const sat = core({ id: 's', repeat: { count: 3, radius: 1 }, animation: { orbitSpeed: 1, orbitRadius: 0.2 } });
  const { root, animate } = assemble(doc([circle([sat])]));
  animate(0);
  animate(Math.PI / 2);
  layerObjects(root, 's').forEach((copy, i) => {
    const a = (i * 2 * Math.PI) / 3;
    assert.ok(near(copy.position.x, Math.cos(a)) && near(copy.position.y, Math.sin(a) + 0.2), `copy ${i}`);
  });
});
