// Rotations, orbits and speed curves read back with three.js's loader and mixer, against the
// document's own root driven by onAnimate as the viewer drives it: once a frame, 60 frames a
// second.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Quaternion, Vector3 } from 'three';
import { PRESET_KEYS, clipPlayer, loadGlb, presetDocument, viewerAt60, writeGlbBy } from './glb-support.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { timingFromSettings } from '../../web/model-export/profiles.js';
import { circle, doc, layer } from '../assembler/fixtures.js';

const DEGREE = Math.PI / 180;

function quiet(t) {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
}

function nodesOf(scene, id) {
  const found = [];
  scene.traverse((node) => {
    if (node.userData.layerId === id) found.push(node);
  });
  return found;
}

const layerNode = (scene, id) => nodesOf(scene, id)[0];

const wrap = (angle) => angle - 2 * Math.PI * Math.round(angle / (2 * Math.PI));

// A layer's own turn: its local rotation about Z.
const turnOf = (node) => 2 * Math.atan2(node.quaternion.z, node.quaternion.w);

// An orbit's angle about the place the node was assembled at.
function orbitAngleOf(centre) {
  return (node) => Math.atan2(node.position.y - centre.y, node.position.x - centre.x);
}

async function clipOf(path, config, timing, clip) {
  const gltf = await loadGlb(await writeGlbBy(path, config, timing));
  const name = typeof clip === 'function' ? gltf.animations.map((a) => a.name).find(clip) : clip;
  return { gltf, play: await clipPlayer(gltf, name) };
}

const legacyClip = (name) => name.startsWith('baked_anim_');

// Compares an angle of one node in the file with the viewer's at each key and each mid-point
// between keys: within `tolerance`, and from each key to the next mid-point turning the way the
// viewer turns.
async function compareTurning({ what, config, timing, path, clip, id, angleOf, tolerance }) {
  const { gltf, play } = await clipOf(path, config(), timing, clip);
  const viewer = viewerAt60(config());
  const file = layerNode(gltf.scene, id);
  const live = layerNode(viewer.root, id);
  const n = Math.max(1, Math.round(timing.duration * timing.fps));
  let before = null;
  for (let half = 0; half <= 2 * n; half += 1) {
    const time = half / 2 / timing.fps;
    play(time);
    viewer.poseTo(time);
    const shown = { file: angleOf(file), viewer: angleOf(live) };
    const off = Math.abs(wrap(shown.file - shown.viewer));
    assert.ok(off < tolerance, `${what}, ${path} ${clip} t=${time.toFixed(3)}: ${(off / DEGREE).toFixed(1)}° off`);
    if (before && half % 2 === 1) {
      const fileWay = Math.sign(wrap(shown.file - before.file));
      const viewerWay = Math.sign(wrap(shown.viewer - before.viewer));
      assert.equal(fileWay, viewerWay, `${what}, ${path} ${clip} t=${time.toFixed(3)}: turns the other way`);
    }
    before = shown;
  }
}

const segmentedRing = (animation) => layer('Ring', 'Segmented', { radius: 0.8, segments: 8, arcFraction: 0.7, lineWidth: 0.02 }, { id: 'ring', animation });

const FAST_RING_TIMINGS = [
  ['one key a second over 30 seconds', { pngDuration: 30, pngFrameCount: 30 }, { circle: 1, document: 1 }],
  ['the default timing at 30 rad/s', {}, { circle: 3, document: 2 }],
];

const FAST_RING_CLIPS = [
  ['multiAnimationDeep', 'FullAction'],
  ['multiAnimationDeep', 'Rotate_Action'],
  ['windowsCompatDeep', 'Animation'],
];

test('a ring turning more than half a turn between two samples plays the viewer\'s turn between the keys', async (t) => {
  quiet(t);
  for (const [what, settings, speeds] of FAST_RING_TIMINGS) {
    const config = () => doc([circle([segmentedRing({ rotateSpeed: 5 })], { id: 'c', speed: speeds.circle })], { speed: speeds.document });
    for (const [path, clip] of FAST_RING_CLIPS) {
      await compareTurning({ what, config, timing: timingFromSettings(settings), path, clip, id: 'ring', angleOf: turnOf, tolerance: 10 * DEGREE });
    }
  }
});

test('a ring beside one whose rate passes the largest number still plays its own turn between the keys', async (t) => {
  quiet(t);
  // 1e308 rad/s at the circle's speed 2 has no finite rate, while its half-second turn still does.
  const boundless = () => layer('Shape', 'Hexagram', { radius: 0.3 }, { animation: { rotateSpeed: 1e308 } });
  const config = () => doc([circle([segmentedRing({ rotateSpeed: 5 }), boundless()], { id: 'c', speed: 2 })]);
  const timing = timingFromSettings({ pngDuration: 0.5, pngFrameCount: 2 });
  for (const [path, clip] of FAST_RING_CLIPS) {
    await compareTurning({ what: 'beside a boundless rate', config, timing, path, clip, id: 'ring', angleOf: turnOf, tolerance: 10 * DEGREE });
  }
});

test('an orbit going round faster than half a turn between two samples plays the viewer\'s way round', async (t) => {
  quiet(t);
  const timing = timingFromSettings({ pngDuration: 30, pngFrameCount: 30 });
  const orbiting = () => doc([circle([segmentedRing({ orbitSpeed: 5, orbitRadius: 0.5 })], { id: 'c' })]);
  const circling = () => doc([circle([segmentedRing({})], { id: 'c', positionX: 1, containerAnimation: { type: 'orbit', orbitSpeed: 5, orbitRadius: 0.5 } })]);
  // Round the root's centre, where the circle stands when it starts to rise.
  const rising = () => doc([circle([segmentedRing({})], { id: 'c', containerAnimation: { type: 'rise', duration: 0.5, postOrbit: { enabled: true, speed: 5, radius: 0.5 } } })]);
  const cases = [
    ['a layer\'s orbit', orbiting, 'ring', ['multiAnimationDeep', 'Orbit_Action'], ['multiAnimationDeep', 'FullAction'], ['windowsCompatDeep', 'Animation']],
    ['an orbit entrance', circling, 'c', ['multiAnimationDeep', 'FullAction'], ['windowsLegacyBake', legacyClip]],
    ['a post-orbit', rising, 'c', ['multiAnimationDeep', 'ContainerMove_Action'], ['windowsLegacyBake', legacyClip]],
  ];
  for (const [what, config, id, ...clips] of cases) {
    const centre = layerNode(new ArcanixAssembler().assemble(config()), id).position.clone();
    for (const [path, clip] of clips) {
      await compareTurning({ what, config, timing, path, clip, id, angleOf: orbitAngleOf(centre), tolerance: 10 * DEGREE });
    }
  }
});

test('a speed curve turns a layer in the file as far as the viewer turns it, at every display frame', async (t) => {
  quiet(t);
  const timing = timingFromSettings({});
  const curve = { type: 'sine', amplitude: 2, frequency: 1 };
  // At 6 times the speed the hexagram turns more than a quarter turn a display frame.
  for (const speed of [1, 2, 6]) {
    const config = () =>
      doc([circle([layer('Shape', 'Hexagram', { radius: 0.6, vertices: 3 }, { id: 'hexagram', animation: { rotateSpeed: 2, speedCurve: curve } })], { id: 'c' })], { speed });
    for (const clip of ['FullAction', 'Rotate_Action']) {
      const { gltf, play } = await clipOf('multiAnimationDeep', config(), timing, clip);
      const viewer = viewerAt60(config());
      const file = layerNode(gltf.scene, 'hexagram');
      const live = layerNode(viewer.root, 'hexagram');
      for (let frame = 0; frame <= 240; frame += 1) {
        const time = frame / 60;
        play(time);
        viewer.poseTo(time);
        const off = Math.abs(wrap(turnOf(file) - turnOf(live)));
        assert.ok(off < 2 * DEGREE, `speed ${speed} ${clip} t=${time.toFixed(3)}: ${(off / DEGREE).toFixed(2)}° off`);
      }
    }
  }
});

// Every layer node of the file beside the viewer's, where both hold a layer's nodes alike.
function pairedLayerNodes(fileScene, viewerRoot) {
  const byId = (scene) => {
    const map = new Map();
    scene.traverse((node) => {
      const id = node.userData.layerId;
      if (id === undefined || node.userData.isDropTarget) return;
      if (!map.has(id)) map.set(id, []);
      map.get(id).push(node);
    });
    return map;
  };
  const file = byId(fileScene);
  const live = byId(viewerRoot);
  const pairs = [];
  for (const [id, nodes] of file) {
    const others = live.get(id) ?? [];
    if (others.length === nodes.length) nodes.forEach((node, i) => pairs.push([id, node, others[i]]));
  }
  return pairs;
}

test('every preset plays in the file within half a degree of the viewer at every display frame', async (t) => {
  quiet(t);
  const timing = timingFromSettings({});
  const position = new Vector3();
  const livePosition = new Vector3();
  const quaternion = new Quaternion();
  const liveQuaternion = new Quaternion();
  const scale = new Vector3();
  for (const key of PRESET_KEYS) {
    const { gltf, play } = await clipOf('multiAnimationDeep', presetDocument(key), timing, 'FullAction');
    const viewer = viewerAt60(presetDocument(key));
    const pairs = pairedLayerNodes(gltf.scene, viewer.root);
    assert.ok(pairs.length > 0, key);
    let worst = { angle: 0, distance: 0 };
    for (let frame = 0; frame <= 240; frame += 1) {
      const time = frame / 60;
      play(time);
      viewer.poseTo(time);
      for (const [id, file, live] of pairs) {
        file.matrixWorld.decompose(position, quaternion, scale);
        live.matrixWorld.decompose(livePosition, liveQuaternion, scale);
        const angle = quaternion.angleTo(liveQuaternion);
        // Between two keys a straight line cuts an orbit's arc short: a little more is allowed there.
        const atKey = Math.abs(time * timing.fps - Math.round(time * timing.fps)) < 1e-6;
        const distance = position.distanceTo(livePosition) / (atKey ? 1 : 5);
        if (angle > worst.angle) worst = { ...worst, angle, at: `${id} t=${time.toFixed(3)}` };
        if (distance > worst.distance) worst = { ...worst, distance, far: `${id} t=${time.toFixed(3)}` };
      }
    }
    assert.ok(worst.angle < 0.5 * DEGREE, `${key}: ${(worst.angle / DEGREE).toFixed(3)}° off at ${worst.at}`);
    assert.ok(worst.distance < 1e-3, `${key}: ${worst.distance.toFixed(5)} off at ${worst.far}`);
  }
});
