import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Group, Quaternion, Vector3 } from 'three';
import { GLB_EXPORT_PROFILES, buildExternalClips, createRootSpinClip, isGlbBinary } from '../../web/model-export/index.js';

function bytesStarting(text, length) {
  const bytes = new Uint8Array(length);
  bytes.set(new TextEncoder().encode(text));
  return bytes;
}

test('the profiles are tried in their fixed order with their own timing and flags', () => {
  assert.deepEqual(
    GLB_EXPORT_PROFILES.map((p) => [p.id, p.duration, p.fps, p.multiAnimation, p.windowsCompat, p.legacyWindowsBake, p.externalClipMode]),
    [
      ['multiAnimationDeep', 8, 30, true, false, false, undefined],
      ['windowsLegacyBake', 2, 20, false, true, true, undefined],
      ['windowsCompatDeep', 3, 24, false, true, false, undefined],
      ['windowsRootClipMinimal', 2, 12, false, true, false, 'rootSpin'],
    ],
  );
});

test('an output is a GLB when it has a header and starts with glTF', () => {
  const cases = [
    [bytesStarting('glTF', 12).buffer, true],
    [bytesStarting('glTF', 12), true],
    [new DataView(bytesStarting('glTF', 40).buffer), true],
    [bytesStarting('glTF', 11), false],
    [bytesStarting('glTX', 64), false],
    [bytesStarting('{"asset"', 64).buffer, false],
    ['glTF and more text', false],
    [null, false],
    [undefined, false],
    [{ byteLength: 20 }, false],
  ];
  for (const [output, expected] of cases) assert.equal(isGlbBinary(output), expected, String(output));
});

// Track values are 32-bit floats: the angle comes from atan2, which stays accurate near 0.
function spinAngleBetween(a, b) {
  const d = a.clone().invert().multiply(b);
  return 2 * Math.atan2(Math.hypot(d.x, d.y, d.z), Math.abs(d.w));
}

test('the root-spin clip turns the root once about its upright axis', () => {
  const root = new Group();
  root.rotation.x = -Math.PI / 2;
  const start = root.quaternion.clone();
  const [clip] = buildExternalClips(root, { externalClipMode: 'rootSpin', duration: 3 });
  assert.equal(clip.name, 'Animation');
  assert.equal(clip.duration, 3);
  assert.equal(root.name, 'ArcanixRoot');
  assert.equal(clip.tracks.length, 1);
  const [track] = clip.tracks;
  assert.equal(track.name, 'ArcanixRoot.quaternion');
  const keys = [];
  for (let i = 0; i < track.times.length; i += 1) keys.push(new Quaternion().fromArray(track.values, i * 4));
  assert.equal(track.times[0], 0);
  assert.equal(track.times.at(-1), 3);
  assert.ok(spinAngleBetween(keys[0], start) < 1e-5);
  assert.ok(spinAngleBetween(keys.at(-1), start) < 1e-5);
  // Equal steps, each well under half a turn, all about the root's own Z axis.
  const steps = keys.slice(1).map((key, i) => spinAngleBetween(keys[i], key));
  for (const step of steps) assert.ok(Math.abs(step - steps[0]) < 1e-5 && step < Math.PI);
  assert.ok(Math.abs(steps.reduce((a, b) => a + b, 0) - 2 * Math.PI) < 1e-5);
  const axis = new Vector3(0, 0, 1).applyQuaternion(start);
  for (const key of keys) assert.ok(new Vector3(0, 0, 1).applyQuaternion(key).distanceTo(axis) < 1e-5);
  const quarter = keys[Math.round(keys.length / 4) - 0].clone();
  const turned = new Vector3(1, 0, 0).applyQuaternion(start.clone().invert().multiply(quarter));
  assert.ok(turned.y > 0, 'turns in the positive sense');
});

test('a root-spin clip without a usable duration lasts 2 seconds; a named root keeps its name', () => {
  for (const duration of [0, -1, Number.NaN, 'x', undefined]) {
    const root = new Group();
    root.name = 'node_Group_12345678';
    const clip = createRootSpinClip(root, duration);
    assert.equal(clip.duration, 2, String(duration));
    assert.equal(clip.tracks[0].name, 'node_Group_12345678.quaternion');
  }
  assert.equal(createRootSpinClip(null), null);
  assert.equal(buildExternalClips(new Group(), GLB_EXPORT_PROFILES[0]), null);
});
