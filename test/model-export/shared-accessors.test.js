import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validateBytes } from 'gltf-validator';
import { AnimationClip, BoxGeometry, Float32BufferAttribute, Group, InterpolateDiscrete, Mesh, NumberKeyframeTrack, QuaternionKeyframeTrack, VectorKeyframeTrack } from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { clipsOf, glbJson, loadGlb } from './glb-support.js';
import { withCompactWritingOf } from '../../web/model-export/shared-accessors.js';

function figure() {
  const root = new Group();
  root.name = 'root';
  const nodes = ['a', 'b', 'c'].map((name) => {
    const node = new Group();
    node.name = name;
    root.add(node);
    return node;
  });
  nodes[2].add(new Mesh(new BoxGeometry()));
  const unit = [1, 1, 1];
  const clips = [
    new AnimationClip('Static', 0.033, [
      new VectorKeyframeTrack('a.scale', [0], unit),
      new VectorKeyframeTrack('b.scale', [0], unit),
      new VectorKeyframeTrack('c.scale', [0], unit),
      new VectorKeyframeTrack('a.position', [0], [0, 0, 0]),
      new VectorKeyframeTrack('b.position', [0], [-0, 0, 0]),
      new QuaternionKeyframeTrack('c.quaternion', [0], [0, 0, 0, 1]),
    ]),
    new AnimationClip('Moves', 2, [
      new VectorKeyframeTrack('a.position', [0, 1, 2], [0, 0, 0, 1, 0, 0, 2, 0, 0]),
      new VectorKeyframeTrack('b.position', [0, 1, 2], [0, 0, 0, 1, 0, 0, 2, 0, 0]),
      new VectorKeyframeTrack('c.scale', [0, 1, 2], [1, 1, 1, 2, 2, 2, 1, 1, 1]),
    ]),
  ];
  return { root, clips };
}

function write(exporter, root, clips) {
  return new Promise((resolve, reject) => exporter.parse(root, resolve, reject, { binary: true, animations: clips, trs: true }));
}

test('animation accessors with the same bytes are written once, and every track reads back its own keys', async () => {
  const { root, clips } = figure();
  const exporter = new GLTFExporter();
  const plugins = exporter.pluginCallbacks.length;
  const bytes = new Uint8Array(await withCompactWritingOf(exporter, () => write(exporter, root, clips)));
  assert.equal(exporter.pluginCallbacks.length, plugins, 'the exporter is left as it was');

  const report = await validateBytes(bytes);
  assert.equal(report.issues.numErrors, 0, JSON.stringify(report.issues.messages.slice(0, 3)));
  const json = glbJson(bytes);
  const used = new Set(json.animations.flatMap((a) => a.samplers.flatMap((s) => [s.input, s.output])));
  // Times [0], [0, 1, 2]; values unit, zero, minus zero (its own bits), identity, two runs of keys.
  assert.equal(used.size, 8);
  assert.equal(json.bufferViews.length, json.accessors.length);

  const gltf = await loadGlb(bytes);
  for (const clip of clips) {
    const read = gltf.animations.find((a) => a.name === clip.name);
    const byName = new Map(read.tracks.map((track) => [track.name, track]));
    for (const track of clip.tracks) {
      const back = byName.get(track.name);
      assert.ok(back, `${clip.name} ${track.name}`);
      assert.deepEqual(Array.from(back.times), Array.from(track.times), `${clip.name} ${track.name} times`);
      assert.deepEqual(Array.from(back.values), Array.from(track.values), `${clip.name} ${track.name} values`);
    }
  }
  const [first] = json.animations;
  const outputOf = (node) => first.samplers[first.channels.find((c) => c.target.node === node && c.target.path === 'translation').sampler].output;
  assert.notEqual(outputOf(json.nodes.findIndex((n) => n.name === 'a')), outputOf(json.nodes.findIndex((n) => n.name === 'b')), 'a -0 is not a 0');
});

test('without the wrapper, and for meshes with it, the exporter writes as three.js does', async () => {
  const { root, clips } = figure();
  const exporter = new GLTFExporter();
  const plain = glbJson(new Uint8Array(await write(exporter, root, clips)));
  const compact = glbJson(new Uint8Array(await withCompactWritingOf(exporter, () => write(exporter, root, clips))));
  const tracks = clips.reduce((sum, clip) => sum + clip.tracks.length, 0);
  const meshAccessors = (json) => json.meshes.flatMap((m) => m.primitives.flatMap((p) => [...Object.values(p.attributes), p.indices].filter((i) => i !== undefined)));
  assert.equal(plain.accessors.length, meshAccessors(plain).length + 2 * tracks);
  assert.deepEqual(
    meshAccessors(compact).map((i) => compact.accessors[i]),
    meshAccessors(plain).map((i) => plain.accessors[i]),
  );
});

test('every kind of clip comes out as three.js alone writes it, in the same order', async (t) => {
  t.mock.method(console, 'warn', () => {});
  const { root, clips } = figure();
  const geometry = new BoxGeometry();
  geometry.morphAttributes.position = [new Float32BufferAttribute(geometry.attributes.position.array.map((v) => v * 2), 3)];
  const morphing = new Mesh(geometry);
  morphing.name = 'morphing';
  morphing.updateMorphTargets();
  root.add(morphing);
  clips.splice(
    1,
    0,
    new AnimationClip('Steps', 1, [new VectorKeyframeTrack('a.scale', [0, 0.5], [1, 1, 1, 2, 2, 2], InterpolateDiscrete)]),
    // Weights go through three.js's own writing, the node's position with them.
    new AnimationClip('Weights', 1, [new NumberKeyframeTrack('morphing.morphTargetInfluences[0]', [0, 1], [0, 1]), new VectorKeyframeTrack('morphing.position', [0, 1], [0, 0, 0, 0, 1, 0])]),
    // A clip naming a node the figure lacks is left out whole, as three.js leaves it.
    new AnimationClip('Nobody', 1, [new VectorKeyframeTrack('a.position', [0], [0, 0, 0]), new VectorKeyframeTrack('nobody.position', [0], [0, 0, 0])]),
  );
  const exporter = new GLTFExporter();
  const alone = clipsOf(new Uint8Array(await write(exporter, root, clips)));
  const compact = clipsOf(new Uint8Array(await withCompactWritingOf(exporter, () => write(exporter, root, clips))));
  assert.deepEqual(alone.map((clip) => clip.name), ['Static', 'Steps', 'Weights', 'Moves']);
  assert.equal(alone[1].channels[0].interpolation, 'STEP');
  assert.deepEqual(compact, alone);
});
