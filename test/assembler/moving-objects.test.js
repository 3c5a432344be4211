// The model export samples only the objects the animations say they move, so what they say must
// hold everything any of them moves, at any time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assemble, band, circle, doc, layer } from './fixtures.js';

const ENTRANCES = [
  { type: 'rise', delay: 0.3, duration: 1, postOrbit: { enabled: true, radius: 0.4 } },
  { type: 'drop', duration: 1 },
  { type: 'slideLeft', delay: 0.2, duration: 0.5 },
  { type: 'slideRight', duration: 0.5, postOrbit: { enabled: true } },
  { type: 'deploy', startX: 1, startY: -1, startZ: 0.5, duration: 1 },
  { type: 'orbit', orbitRadius: 0.5, orbitSpeed: 2 },
  { type: 'fadeIn', delay: 0.2, duration: 1 },
  { type: 'drawOn', duration: 1 },
];

function everyKind() {
  const content = () => [
    layer('Effect', 'RisingOrbs', { count: 5 }),
    layer('Effect', 'LightPillar', {}),
    band({ animation: { flickerEnabled: true, expandFadeEnabled: true, expandScale: 1.4, rotateSpeed: 0.3 } }),
    band({ animation: { rotateSpeed: 1, rotateStep: 15, speedCurve: { type: 'sine', amplitude: 0.5, frequency: 1 } } }, { dashed: true }),
    layer('Shape', 'Pentagram', { radius: 0.8, points: 5, step: 2 }, { animation: { orbitSpeed: 1, orbitRadius: 0.3, pulseEnabled: true, pulseSpeed: 2, pulseMagnitude: 0.2 } }),
    band({ repeat: { count: 3, radius: 1 }, animation: { rotateSpeed: -0.5 } }),
  ];
  return doc(ENTRANCES.map((containerAnimation) => circle(content(), { containerAnimation })), { speed: 1.5 });
}

const transformOf = (node) => [...node.position.toArray(), ...node.quaternion.toArray(), ...node.scale.toArray()];

test('the animations name every object whose transform any of them moves', () => {
  const { root, animate } = assemble(everyKind());
  const named = new Set(root.userData.onAnimate.movingObjects());
  const nodes = [];
  root.traverse((node) => nodes.push(node));
  const rest = nodes.map(transformOf);
  const moved = new Set();
  for (let k = 0; k <= 40; k += 1) {
    animate(k * 0.1);
    nodes.forEach((node, i) => {
      if (transformOf(node).some((v, j) => !Object.is(v, rest[i][j]))) moved.add(node);
    });
  }
  assert.ok(moved.size > ENTRANCES.length * 4, `${moved.size} nodes move`);
  const unnamed = [...moved].filter((node) => !named.has(node));
  assert.deepEqual(unnamed.map((node) => `${node.type} ${node.userData.layerId}`), []);
});

test('an animation that does not say what it moves leaves the question open', () => {
  const { assembler, root } = assemble(doc([circle([band({ animation: { rotateSpeed: 1 } })])]));
  assert.equal(root.userData.onAnimate.movingObjects().length, 1);
  assembler.animations.push(() => {});
  assert.equal(root.userData.onAnimate.movingObjects(), null);
});
