// Files read back with three.js's loader and mixer against the document's own root driven as the
// viewer drives it, at display frames only (60 a second from 0): fast layers beside slow ones,
// speed curves, fast pulses and cycles, every value one the sliders give.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clipPlayer, glbProblems, loadGlb, viewerAt60, writeGlbBy } from './glb-support.js';
import { timingFromSettings } from '../../web/model-export/profiles.js';
import { Vector3 } from 'three';
import { circle, doc, layer } from '../assembler/fixtures.js';

const DEGREE = Math.PI / 180;

function quiet(t) {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
}

const layerNode = (scene, id) => {
  let found = null;
  scene.traverse((node) => {
    if (!found && node.userData.layerId === id) found = node;
  });
  return found;
};

const wrap = (angle) => angle - 2 * Math.PI * Math.round(angle / (2 * Math.PI));
const turnOf = (node) => 2 * Math.atan2(node.quaternion.z, node.quaternion.w);

const TIMINGS = [
  ['4 s / 30', { pngDuration: 4, pngFrameCount: 30 }],
  ['10 s / 60', { pngDuration: 10, pngFrameCount: 60 }],
  ['30 s / 120', { pngDuration: 30, pngFrameCount: 120 }],
];

// Writes the document, checks the file, and walks file and viewer through every display frame of
// the clip, handing `compare` the time and the two roots.
async function atEveryFrame(config, timing, clip, compare) {
  const bytes = await writeGlbBy('multiAnimationDeep', config(), timing);
  assert.deepEqual(await glbProblems(bytes), []);
  const gltf = await loadGlb(bytes);
  const play = await clipPlayer(gltf, clip);
  const viewer = viewerAt60(config());
  const n = Math.max(1, Math.round(timing.duration * timing.fps));
  const frames = Math.floor((n / timing.fps) * 60 + 1e-9);
  for (let frame = 0; frame <= frames; frame += 1) {
    const time = frame / 60;
    play(time);
    viewer.poseTo(time);
    compare(time, gltf.scene, viewer.root);
  }
  return gltf;
}

const hexagram = (id, animation) => layer('Shape', 'Hexagram', { radius: 0.3 }, { id, animation });

test('beside one layer turning at 150 rad/s, slow layers keep the sample times alone and the spinner a key less than half a turn from the next', async (t) => {
  quiet(t);
  const slowIds = Array.from({ length: 24 }, (_, i) => `slow-${i}`);
  const config = () => doc([circle([...slowIds.map((id) => hexagram(id, { rotateSpeed: 1 })), hexagram('spinner', { rotateSpeed: 150 })], { id: 'c' })]);
  const timing = timingFromSettings({ pngDuration: 30, pngFrameCount: 120 });
  const gltf = await atEveryFrame(config, timing, 'FullAction', (time, file, live) => {
    for (const id of [...slowIds.slice(0, 3), 'spinner']) {
      const off = Math.abs(wrap(turnOf(layerNode(file, id)) - turnOf(layerNode(live, id))));
      assert.ok(off < 0.5 * DEGREE, `${id} t=${time.toFixed(3)}: ${(off / DEGREE).toFixed(2)}° off`);
    }
  });
  const clip = gltf.animations.find((a) => a.name === 'FullAction');
  const trackOf = (id) => clip.tracks.find((track) => track.name === `${layerNode(gltf.scene, id).name}.quaternion`);
  const samples = Array.from({ length: 120 }, (_, k) => Math.fround(k / timing.fps));
  for (const id of slowIds) assert.deepEqual(Array.from(trackOf(id).times), samples, id);
  const spinner = trackOf('spinner');
  assert.ok(spinner.times.length > 1800, `${spinner.times.length} keys`);
  for (let k = 1; k < spinner.times.length; k += 1) {
    const [a, b] = [k - 1, k].map((i) => spinner.values.subarray(i * 4, i * 4 + 4));
    const dot = Math.abs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    const turn = 2 * Math.acos(Math.min(1, dot));
    assert.ok(turn < Math.PI * 0.9, `${(turn / DEGREE).toFixed(1)}° between keys at ${spinner.times[k]}`);
  }
});

test('a speed curve turns a layer in the file as the viewer turns it at every display frame, whatever the timing', async (t) => {
  quiet(t);
  const documents = [
    ['rotateSpeed -5, circle speed 4, amplitude 2, frequency 2, offset -1', { rotateSpeed: -5, speedCurve: { type: 'sine', amplitude: 2, frequency: 2, offset: -1 } }, 4],
    ['rotateSpeed 5, circle speed 5, amplitude 2, frequency 5, offset 0', { rotateSpeed: 5, speedCurve: { type: 'sine', amplitude: 2, frequency: 5, offset: 0 } }, 5],
  ];
  for (const [what, animation, speed] of documents) {
    const config = () => doc([circle([hexagram('curved', animation)], { id: 'c', speed })]);
    for (const [timed, settings] of TIMINGS) {
      await atEveryFrame(config, timingFromSettings(settings), 'FullAction', (time, file, live) => {
        const off = Math.abs(wrap(turnOf(layerNode(file, 'curved')) - turnOf(layerNode(live, 'curved'))));
        assert.ok(off < 3 * DEGREE, `${what}, ${timed}, t=${time.toFixed(3)}: ${(off / DEGREE).toFixed(2)}° off`);
      });
    }
  }
});

test('a fast pulse and a short expand-and-fade cycle scale the layer in the file as in the viewer at every display frame', async (t) => {
  quiet(t);
  const cases = [
    ['pulse speed 10 at circle speed 5', { pulseEnabled: true, pulseSpeed: 10, pulseMagnitude: 1 }, 5, 'Pulse_Action'],
    ['expand-and-fade with a 0.2 s cycle', { expandFadeEnabled: true, expandDuration: 0.2, expandScale: 3 }, 1, 'Pulse_Action'],
    ['pulse speed 10 at circle speed 5', { pulseEnabled: true, pulseSpeed: 10, pulseMagnitude: 1 }, 5, 'FullAction'],
  ];
  for (const [what, animation, speed, clip] of cases) {
    const config = () => doc([circle([hexagram('scaled', animation)], { id: 'c', speed })]);
    for (const [timed, settings] of [TIMINGS[0], TIMINGS[2]]) {
      await atEveryFrame(config, timingFromSettings(settings), clip, (time, file, live) => {
        const off = Math.abs(layerNode(file, 'scaled').scale.x - layerNode(live, 'scaled').scale.x);
        assert.ok(off < 0.1, `${what}, ${clip}, ${timed}, t=${time.toFixed(3)}: ${off.toFixed(3)} off in scale`);
      });
    }
  }
});

test('past the bound on extra keys the fastest nodes keep the sample times alone, and one console line says so', async (t) => {
  t.mock.method(console, 'log', () => {});
  const warned = t.mock.method(console, 'warn', () => {});
  // 40 layers of 16 copies at 150 rad/s over 30 s want a key every frame, 1,799 beside the 120
  // sample times each: past 1,000,000.
  const spinners = Array.from({ length: 40 }, (_, i) => hexagram(`spin-${i}`, { rotateSpeed: 150 }));
  for (const spinner of spinners) spinner.repeat = { count: 16, radius: 1 };
  const bytes = await writeGlbBy('multiAnimationDeep', doc([circle(spinners, { id: 'c' })]), timingFromSettings({ pngDuration: 30, pngFrameCount: 120 }));
  assert.deepEqual(await glbProblems(bytes), []);
  const lines = warned.mock.calls.map((call) => String(call.arguments[0])).filter((line) => line.startsWith('[AnimationExporter]'));
  assert.equal(lines.length, 1, lines.join('\n'));
  assert.match(lines[0], /^\[AnimationExporter\] \d+ nodes move too fast for the 1,000,000 keys a clip may add: they keep the sample times alone$/);
  const gltf = await loadGlb(bytes);
  const counts = gltf.animations.find((a) => a.name === 'FullAction').tracks.map((track) => track.times.length);
  const fallen = counts.filter((count) => count === 120).length;
  assert.equal(fallen, Number(lines[0].match(/\d+/)[0]));
  assert.ok(fallen > 0 && fallen < 640 / 2, `${fallen} of 640 fell back`);
  assert.ok(counts.every((count) => count === 120 || count === 120 + 1799), 'the others are keyed every frame');
  assert.ok(counts.filter((count) => count > 120).length * 1799 <= 1e6);
});

test('a rotation shown in steps jumps in the file at the display frame the viewer jumps at', async (t) => {
  quiet(t);
  const config = () => doc([circle([hexagram('stepped', { rotateSpeed: 2, rotateStep: 45 })], { id: 'c' })]);
  await atEveryFrame(config, timingFromSettings({}), 'Rotate_Action', (time, file, live) => {
    const off = Math.abs(wrap(turnOf(layerNode(file, 'stepped')) - turnOf(layerNode(live, 'stepped'))));
    assert.ok(off < 0.5 * DEGREE, `t=${time.toFixed(3)}: ${(off / DEGREE).toFixed(2)}° off`);
  });
});

test('samples a hair off the display frames still give keys whose times grow in the file', async (t) => {
  quiet(t);
  // Sample k falls k × 1.7 ns after frame k: past 16 s, 1.6 to 3 µs, about what 32-bit times
  // tell apart there.
  const timing = { duration: 30, fps: 60 / (1 + 1e-7) };
  const config = () => doc([circle([hexagram('spinner', { rotateSpeed: 150 }), hexagram('curved', { rotateSpeed: 5, speedCurve: { type: 'sine', amplitude: 2, frequency: 5 } })], { id: 'c' })]);
  await atEveryFrame(config, timing, 'FullAction', (time, file, live) => {
    for (const id of ['spinner', 'curved']) {
      const off = Math.abs(wrap(turnOf(layerNode(file, id)) - turnOf(layerNode(live, id))));
      assert.ok(off < 3 * DEGREE, `${id} t=${time.toFixed(4)}: ${(off / DEGREE).toFixed(2)}° off`);
    }
  });
});

test('a drawn-on circle whose end falls a hair after a keyed display frame still gives key times that grow', async (t) => {
  quiet(t);
  // The sliders step by 0.1 in binary: 7 × 0.1 is 0.7000000000000001, after frame 42 in a
  // double and the same time in the file's 32-bit times. The band is keyed at every frame.
  const band = layer('Ring', 'Band', { innerRadius: 0.6, outerRadius: 0.8 }, { animation: { rotateSpeed: 1, rotateStep: 45, pulseEnabled: true, pulseSpeed: 3, pulseMagnitude: 0.5 } });
  for (const duration of [3 * 0.1, 7 * 0.1, 14 * 0.1]) {
    const config = doc([circle([band], { id: 'c', containerAnimation: { type: 'drawOn', delay: 0, duration } })]);
    const bytes = await writeGlbBy('multiAnimationDeep', config, timingFromSettings({}));
    assert.deepEqual(await glbProblems(bytes), [], `draw-on of ${duration} s`);
  }
});

test('a fast orbit, of a layer or of a circle entering, runs along its circle in the file as in the viewer at every display frame', async (t) => {
  quiet(t);
  // Position keys are joined by straight lines: keys a quarter turn apart cut the circle's arc
  // by 15 % of its radius.
  const cases = [
    ['a layer orbiting at 5 in a circle of speed 5, radius 5', () => doc([circle([hexagram('moving', { orbitSpeed: 5, orbitRadius: 5, orbitPhase: 0 })], { id: 'c', speed: 5 })]), 'moving', 5, ['Orbit_Action', 'FullAction']],
    ['a layer orbiting at 5, radius 5', () => doc([circle([hexagram('moving', { orbitSpeed: 5, orbitRadius: 5, orbitPhase: 0 })], { id: 'c' })]), 'moving', 5, ['FullAction']],
    ['a circle entering on an orbit at 5, radius 10', () => doc([circle([hexagram('still', {})], { id: 'moving', containerAnimation: { type: 'orbit', orbitSpeed: 5, orbitRadius: 10 } })]), 'moving', 10, ['Orbit_Action', 'FullAction']],
  ];
  const positionOf = (node) => node.getWorldPosition(new Vector3());
  for (const [what, config, id, radius, clips] of cases) {
    for (const clip of clips) {
      for (const [timed, settings] of [TIMINGS[0], TIMINGS[2]]) {
        await atEveryFrame(config, timingFromSettings(settings), clip, (time, file, live) => {
          const off = positionOf(layerNode(file, id)).distanceTo(positionOf(layerNode(live, id)));
          assert.ok(off < 0.02 * radius, `${what}, ${clip}, ${timed}, t=${time.toFixed(3)}: ${off.toFixed(3)} off`);
        });
      }
    }
  }
});
