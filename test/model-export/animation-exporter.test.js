import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validateBytes } from 'gltf-validator';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { glbJson, presetDocument } from './glb-support.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { AnimationExporter, GLB_EXPORT_PROFILES, buildExternalClips } from '../../web/model-export/index.js';

function quiet(t) {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
}

async function exportWithProfile(profile, config) {
  const root = new ArcanixAssembler().assemble(config);
  const exporter = new AnimationExporter(new GLTFExporter());
  const options = { ...profile, duration: 1, fps: 8 };
  const external = buildExternalClips(root, options);
  if (external) options.animationClips = external;
  const output = await exporter.exportGLB(root, options);
  return { root, bytes: new Uint8Array(output) };
}

test('each fallback profile writes a valid file with its one clip and no lines', async (t) => {
  quiet(t);
  const expected = {
    windowsLegacyBake: (root) => `baked_anim_${root.uuid}`,
    windowsCompatDeep: () => 'Animation',
    windowsRootClipMinimal: () => 'Animation',
  };
  for (const profile of GLB_EXPORT_PROFILES.slice(1)) {
    const config = presetDocument('grand');
    const { root, bytes } = await exportWithProfile(profile, config);
    const report = await validateBytes(bytes);
    assert.equal(report.issues.numErrors, 0, `${profile.id}: ${JSON.stringify(report.issues.messages.slice(0, 3))}`);
    const json = glbJson(bytes);
    assert.deepEqual(json.animations.map((a) => a.name), [expected[profile.id](root)], profile.id);
    const modes = json.meshes.flatMap((mesh) => mesh.primitives.map((p) => p.mode ?? 4));
    assert.ok(modes.length > 0 && modes.every((mode) => mode === 4), profile.id);
    // The lines are back in the root once the file is written.
    let lines = 0;
    root.traverse((node) => (lines += node.isLine ? 1 : 0));
    assert.ok(lines > 0, profile.id);
  }
});

test('ready-made clips are written instead of a bake; clips without tracks are left out', async (t) => {
  quiet(t);
  const root = new ArcanixAssembler().assemble(presetDocument('classic'));
  const log = console.log;
  let written;
  const gltf = {
    parse(input, onDone, onError, options) {
      written = options;
      onDone(new ArrayBuffer(12));
    },
  };
  const empty = buildExternalClips(root, { externalClipMode: 'rootSpin' })[0].clone();
  empty.tracks = [];
  await new AnimationExporter(gltf).exportGLB(root, { animationClips: [empty] });
  assert.deepEqual(written.animations, []);
  assert.equal(log.mock.calls.some((c) => String(c.arguments[0]).includes('Baking')), false);
  assert.deepEqual(
    { binary: written.binary, trs: written.trs, embedImages: written.embedImages },
    { binary: true, trs: true, embedImages: true },
  );
});

test('a layer with an orbit phase stands at that angle in the rest pose and at the first key', async (t) => {
  quiet(t);
  const config = presetDocument('classic');
  const layer = config.layers[0].children[0];
  layer.animation = { orbitSpeed: 1, orbitRadius: 0.5, orbitPhase: Math.PI / 2 };
  const root = new ArcanixAssembler().assemble(config);
  let clips;
  const gltf = {
    parse(input, onDone, onError, options) {
      clips = options.animations;
      onDone(new ArrayBuffer(12));
    },
  };
  let object;
  root.traverse((node) => {
    if (!object && node.userData.layerId === layer.id) object = node;
  });
  await new AnimationExporter(gltf).exportGLB(root, { duration: 1, fps: 10 });
  const orbit = clips.find((clip) => clip.name === 'Orbit_Action');
  const track = orbit.tracks.find((tr) => tr.name === `${object.name}.position`);
  // The layer's base is the circle's centre: at the phase a quarter turn round, 0.5 toward +Y.
  assert.ok(Math.abs(object.position.x) < 1e-6 && Math.abs(object.position.y - 0.5) < 1e-6, object.position.toArray().join());
  assert.ok(Math.abs(track.values[0] - object.position.x) < 1e-6 && Math.abs(track.values[1] - object.position.y) < 1e-6);
  assert.ok(track.values.at(-3) < -1e-3, 'the orbit runs on toward -X');
});

test('an exporter failure is reported, the temporary changes are undone and the call rejects', async (t) => {
  quiet(t);
  const error = t.mock.method(console, 'error', () => {});
  const root = new ArcanixAssembler().assemble(presetDocument('grand'));
  const failure = new Error('no');
  const gltf = { parse: (input, onDone, onError) => onError(failure) };
  await assert.rejects(new AnimationExporter(gltf).exportGLB(root, { windowsCompat: true, duration: 1, fps: 4 }), failure);
  assert.equal(error.mock.calls[0].arguments[0], 'GLB Export Error:');
  let ribbons = 0;
  root.traverse((node) => (ribbons += node.name.endsWith('_compat') ? 1 : 0));
  assert.equal(ribbons, 0);
});

test('the exporter finds every track node of the root without a search of its tree, and the lookup is put back', async (t) => {
  quiet(t);
  const { PropertyBinding } = await import('three');
  const original = PropertyBinding.findNode;
  const root = new ArcanixAssembler().assemble(presetDocument('celestial'));
  let searchesOfRoot = 0;
  const counting = function (searchRoot, name) {
    if (searchRoot === root) searchesOfRoot += 1;
    return original.call(this, searchRoot, name);
  };
  PropertyBinding.findNode = counting;
  try {
    const output = await new AnimationExporter(new GLTFExporter()).exportGLB(root, { duration: 1, fps: 8 });
    assert.ok(glbJson(new Uint8Array(output)).animations.length > 1);
    assert.equal(searchesOfRoot, 0);
    assert.equal(PropertyBinding.findNode, counting, 'whatever was there before is put back');
  } finally {
    PropertyBinding.findNode = original;
  }
});
