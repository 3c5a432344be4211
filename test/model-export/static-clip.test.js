import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Group, Mesh } from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { clipsOf, glbJson } from './glb-support.js';
import { createStaticClip } from '../../web/model-export/bake.js';
import { withCompactWritingOf } from '../../web/model-export/shared-accessors.js';
import { withTrackTargetsOf } from '../../web/model-export/track-targets.js';

function figure() {
  const root = new Group();
  const turned = new Mesh();
  turned.position.set(1, -0, 2);
  turned.rotation.z = 0.5;
  const inner = new Group();
  inner.scale.set(2, 2, 2);
  turned.add(inner);
  root.add(turned, new Mesh());
  return { root, turned, inner };
}

async function written(root, clip) {
  const exporter = new GLTFExporter();
  const write = () => new Promise((resolve, reject) => exporter.parse(root, resolve, reject, { binary: true, animations: [clip], trs: true }));
  return new Uint8Array(await withTrackTargetsOf(root, () => withCompactWritingOf(exporter, write)));
}

test('the static clip is written from its keys as from its tracks', async () => {
  const { root, turned } = figure();
  const compact = await written(root, createStaticClip(root, 'Static'));
  const asTracks = createStaticClip(root, 'Static');
  assert.equal(asTracks.tracks.length, 12, "the root and three nodes");
  const fromTracks = await written(root, asTracks);
  assert.deepEqual(glbJson(compact), glbJson(fromTracks));
  assert.deepEqual(Buffer.from(compact), Buffer.from(fromTracks));
  const [clip] = clipsOf(compact);
  const position = clip.channels.find((channel) => channel.node === turned.name && channel.path === 'translation');
  assert.ok(Object.is(position.values[1], -0), 'a -0 stays one');
});

test('tracks changed after the static clip was made are what is written, and a clip naming a node the tree has lost is left out as three.js leaves it', async (t) => {
  const { root, inner } = figure();
  const changed = createStaticClip(root, 'Static');
  changed.tracks.find((track) => track.name === `${inner.name}.scale`).values.fill(3);
  const [clip] = clipsOf(await written(root, changed));
  assert.deepEqual(clip.channels.find((channel) => channel.node === inner.name && channel.path === 'scale').values, [3, 3, 3]);

  const warn = t.mock.method(console, 'warn', () => {});
  const lost = createStaticClip(root, 'Static');
  inner.parent.remove(inner);
  assert.deepEqual(clipsOf(await written(root, lost)), []);
  assert.ok(warn.mock.callCount() > 0);
});
