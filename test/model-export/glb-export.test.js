import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validateBytes } from 'gltf-validator';
import { BufferGeometry, Float32BufferAttribute, Mesh } from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { glbJson, presetDocument, PRESET_KEYS } from './glb-support.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import {
  AnimationExporter,
  exportAnimatedGlbWithFallback,
  exportGLB,
  exportStaticGlb,
  getGlbTiming,
  setGlbExportDependencies,
} from '../../web/model-export/index.js';

function quiet(t) {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
  t.mock.method(console, 'error', () => {});
}

function withEntrance(doc, index, containerAnimation) {
  doc.layers[index].containerAnimation = { ...doc.layers[index].containerAnimation, ...containerAnimation };
  return doc;
}

function captureSaves(config, extra = {}) {
  const saves = [];
  setGlbExportDependencies({
    state: { config, pngDuration: 1, pngFrameCount: 9, ...extra },
    getCurrentCircle: () => ({}),
    t: (key) => key,
    saveFile: async (...args) => saves.push(args),
  });
  return saves;
}

const GLB_FILTER = [{ name: 'GLB', extensions: ['glb'] }];

test('every built-in preset is saved as a valid animated GLB under the first profile', async (t) => {
  quiet(t);
  for (const key of PRESET_KEYS) {
    const config = presetDocument(key);
    const saves = captureSaves(config);
    await exportGLB();
    assert.equal(saves.length, 1, key);
    const [bytes, filename, filters] = saves[0];
    assert.ok(bytes instanceof Uint8Array);
    assert.equal(new TextDecoder().decode(bytes.subarray(0, 4)), 'glTF');
    assert.equal(filename, `arcanix_${config.name}_anim.glb`);
    assert.deepEqual(filters, GLB_FILTER);
    const report = await validateBytes(bytes);
    assert.equal(report.issues.numErrors, 0, `${key}: ${JSON.stringify(report.issues.messages.slice(0, 3))}`);
    const json = glbJson(bytes);
    const names = json.animations.map((a) => a.name);
    assert.equal(names[0], 'Static', key);
    assert.ok(names.includes('FullAction'), key);
    for (const node of json.nodes.filter((n) => json.animations.some((a) => a.channels.some((c) => c.target.node === json.nodes.indexOf(n))))) {
      assert.match(node.name, /^node_[A-Za-z0-9_]+_[0-9a-f]{8}$/, key);
    }
  }
});

test('the channel clips come in their order, the entrance clips where a circle has the entrance', async (t) => {
  quiet(t);
  const config = presetDocument('classic');
  withEntrance(config, 0, { type: 'rise', duration: 0.5 });
  config.layers.push(structuredClone(config.layers[0]));
  config.layers[1].id = 'arcanix-fade';
  withEntrance(config, 1, { type: 'fadeIn', duration: 0.5 });
  config.layers.push(structuredClone(config.layers[0]));
  config.layers[2].id = 'arcanix-draw';
  withEntrance(config, 2, { type: 'drawOn', duration: 0.5 });
  const saves = captureSaves(config);
  await exportGLB();
  const bytes = saves[0][0];
  const report = await validateBytes(bytes);
  assert.equal(report.issues.numErrors, 0, JSON.stringify(report.issues.messages.slice(0, 3)));
  const names = glbJson(bytes).animations.map((a) => a.name);
  assert.deepEqual(names, [
    'Static',
    'Rotate_Action',
    'Orbit_Action',
    'Pulse_Action',
    'ContainerMove_Action',
    'FadeIn_Action',
    'FullAction',
    'DrawOn_Action',
  ]);
});

test('a figure without animation is written with the Static clip alone', async (t) => {
  quiet(t);
  const config = presetDocument('classic');
  const still = (layers) => {
    for (const layer of layers) {
      delete layer.animation;
      still(layer.children ?? []);
    }
  };
  still(config.layers);
  const saves = captureSaves(config);
  await exportGLB();
  assert.deepEqual(glbJson(saves[0][0]).animations.map((a) => a.name), ['Static']);
});

test('the clips last pngDuration and hold pngFrameCount samples', async (t) => {
  quiet(t);
  const cases = [
    { pngDuration: 4, pngFrameCount: 30, keys: 30, last: 4 },
    { pngDuration: 1, pngFrameCount: 9, keys: 9, last: 1 },
    { pngDuration: 0.2, pngFrameCount: 1, keys: 2, last: 0.5 },
    { pngDuration: 2.5, pngFrameCount: 2, keys: 4, last: 3 },
  ];
  for (const { keys, last, ...settings } of cases) {
    const saves = captureSaves(presetDocument('classic'), settings);
    await exportGLB();
    const json = glbJson(saves[0][0]);
    const full = json.animations.find((a) => a.name === 'FullAction');
    const input = json.accessors[full.samplers[0].input];
    assert.equal(input.count, keys, JSON.stringify(settings));
    assert.ok(Math.abs(input.max[0] - last) < 1e-5, JSON.stringify(settings));
  }
});

test('nothing is assembled or saved while the viewer has no scene graph', async (t) => {
  const assemble = t.mock.method(ArcanixAssembler.prototype, 'assemble');
  const saves = [];
  setGlbExportDependencies({
    state: { config: presetDocument('classic') },
    getCurrentCircle: () => null,
    t: (key) => key,
    saveFile: async (...args) => saves.push(args),
  });
  await exportGLB();
  assert.equal(assemble.mock.callCount(), 0);
  assert.deepEqual(saves, []);
});

test('the dependency record is read when the export runs', async (t) => {
  quiet(t);
  const record = { state: { config: presetDocument('runic') }, getCurrentCircle: () => null, saveFile: async () => {} };
  setGlbExportDependencies(record);
  const saves = [];
  record.getCurrentCircle = () => ({});
  record.state.config = { ...presetDocument('runic'), name: 'Sigil' };
  record.saveFile = async (...args) => saves.push(args);
  await exportGLB();
  assert.equal(saves[0][1], 'arcanix_Sigil_anim.glb');
});

test('an empty document name gives arcanix__anim.glb', async (t) => {
  quiet(t);
  const saves = captureSaves({ ...presetDocument('runic'), name: '' });
  await exportGLB();
  assert.equal(saves[0][1], 'arcanix__anim.glb');
});

test('a number names the file by its digits; a name neither text nor number counts as empty', async (t) => {
  quiet(t);
  for (const [name, expected] of [
    [undefined, 'arcanix__anim.glb'],
    [null, 'arcanix__anim.glb'],
    [{ text: 'x' }, 'arcanix__anim.glb'],
    [2026, 'arcanix_2026_anim.glb'],
  ]) {
    const { name: _, ...nameless } = presetDocument('runic');
    const saves = captureSaves(name === undefined ? nameless : { ...nameless, name });
    await exportGLB();
    assert.equal(saves[0][1], expected, String(name));
  }
});

test('the timing follows the image options', () => {
  const cases = [
    [{}, 4, 29 / 4],
    [{ pngDuration: 0.2, pngFrameCount: 30 }, 0.5, 58],
    [{ pngDuration: 'x', pngFrameCount: 1 }, 4, 1],
    [{ pngDuration: 2, pngFrameCount: 30.7 }, 2, 14.5],
    [{ pngDuration: 30, pngFrameCount: 2 }, 30, 1],
  ];
  for (const [settings, duration, fps] of cases) {
    setGlbExportDependencies({ state: settings });
    assert.deepEqual(getGlbTiming(), { duration, fps }, JSON.stringify(settings));
  }
});

function fakeExporter(outputs) {
  const calls = [];
  return {
    calls,
    async exportGLB(root, options) {
      calls.push(options);
      const next = outputs[calls.length - 1];
      if (next instanceof Error) throw next;
      return next;
    },
  };
}

function glbHeader(length = 12) {
  const bytes = new Uint8Array(length);
  bytes.set([0x67, 0x6c, 0x54, 0x46]);
  return bytes;
}

test('the first profile that yields a GLB ends the tries', async (t) => {
  const warn = t.mock.method(console, 'warn', () => {});
  const exporter = fakeExporter([new Error('boom'), new Uint8Array(11), glbHeader(), glbHeader()]);
  const root = new ArcanixAssembler().assemble(presetDocument('classic'));
  const result = await exportAnimatedGlbWithFallback(root, exporter, 'arcanix_Sigil', { duration: 1, fps: 5 });
  assert.equal(result.profileId, 'windowsCompatDeep');
  assert.equal(result.animated, true);
  assert.equal(result.filename, 'arcanix_Sigil_anim.glb');
  assert.equal(exporter.calls.length, 3);
  assert.deepEqual(
    exporter.calls.map(({ duration, fps, multiAnimation, windowsCompat, legacyWindowsBake }) => [
      duration,
      fps,
      multiAnimation,
      windowsCompat,
      legacyWindowsBake,
    ]),
    [
      [1, 5, true, false, false],
      [1, 5, false, true, true],
      [1, 5, false, true, false],
    ],
  );
  assert.deepEqual(
    warn.mock.calls.map((c) => c.arguments[0]),
    [
      '[Export] Animated GLB export failed on profile: multiAnimationDeep',
      '[Export] Animated GLB validation failed on profile: windowsLegacyBake',
    ],
  );
});

test('without a timing each profile keeps its own, and the last one gets the root-spin clip', async (t) => {
  t.mock.method(console, 'warn', () => {});
  const exporter = fakeExporter([null, null, null, glbHeader()]);
  const root = new ArcanixAssembler().assemble(presetDocument('classic'));
  const result = await exportAnimatedGlbWithFallback(root, exporter, 'b');
  assert.equal(result.profileId, 'windowsRootClipMinimal');
  assert.deepEqual(exporter.calls.map((c) => [c.duration, c.fps]), [[8, 30], [2, 20], [3, 24], [2, 12]]);
  assert.equal(exporter.calls.slice(0, 3).some((c) => 'animationClips' in c), false);
  const [clip] = exporter.calls[3].animationClips;
  assert.equal(clip.name, 'Animation');
  assert.equal(clip.duration, 2);
});

test('when every profile fails the figure is saved without animation', async (t) => {
  quiet(t);
  const warn = console.warn;
  const exporter = fakeExporter([new Error('a'), new Error('b'), new Uint8Array(40), new Error('d')]);
  const root = new ArcanixAssembler().assemble(presetDocument('celtic'));
  const result = await exportAnimatedGlbWithFallback(root, exporter, 'arcanix_Sigil', getGlbTiming());
  assert.equal(result.filename, 'arcanix_Sigil_static.glb');
  assert.equal(result.profileId, 'staticFallback');
  assert.equal(result.animated, false);
  const messages = warn.mock.calls.map((c) => c.arguments[0]).filter((m) => m.startsWith('[Export]'));
  assert.deepEqual(messages, [
    '[Export] Animated GLB export failed on profile: multiAnimationDeep',
    '[Export] Animated GLB export failed on profile: windowsLegacyBake',
    '[Export] Animated GLB validation failed on profile: windowsCompatDeep',
    '[Export] Animated GLB export failed on profile: windowsRootClipMinimal',
    '[Export] All animated profiles failed. Falling back to static GLB export.',
  ]);
  const report = await validateBytes(result.bytes);
  assert.equal(report.issues.numErrors, 0);
  const json = glbJson(result.bytes);
  assert.equal(json.animations, undefined);
  assert.ok(json.nodes.some((node) => Array.isArray(node.matrix)) || json.nodes.every((node) => !node.rotation));
  // The drop target is left out of the file and put back afterwards.
  let dropTargets = 0;
  root.traverse((node) => (dropTargets += node.userData.isDropTarget ? 1 : 0));
  assert.equal(dropTargets, 1);
});

test('when the real exporter fails on every path the export rejects and nothing is saved', async (t) => {
  quiet(t);
  t.mock.method(GLTFExporter.prototype, 'parse', (input, onDone) => onDone(new ArrayBuffer(8)));
  const saves = captureSaves(presetDocument('classic'));
  await assert.rejects(exportGLB(), { message: 'GLB export failed: invalid binary output' });
  assert.deepEqual(saves, []);
});

test('a failing static export rejects with its own error', async (t) => {
  quiet(t);
  const failure = new Error('exporter broke');
  t.mock.method(GLTFExporter.prototype, 'parse', (input, onDone, onError) => onError(failure));
  const root = new ArcanixAssembler().assemble(presetDocument('classic'));
  await assert.rejects(exportStaticGlb(root), failure);
  await assert.rejects(exportAnimatedGlbWithFallback(root, new AnimationExporter(new GLTFExporter()), 'x'), failure);
});

test('an output handed on as a typed view is saved over its whole buffer', async (t) => {
  const buffer = glbHeader(24).buffer;
  const exporter = fakeExporter([new DataView(buffer)]);
  const root = new ArcanixAssembler().assemble(presetDocument('classic'));
  const result = await exportAnimatedGlbWithFallback(root, exporter, 'x');
  assert.ok(result.bytes instanceof Uint8Array);
  assert.equal(result.bytes.buffer, buffer);
  assert.equal(result.bytes.byteLength, 24);
});

function clipCapturingExporter() {
  const written = [];
  const gltf = {
    parse(root, onDone, onError, options) {
      written.push(
        options.animations.map((clip) => ({
          name: clip.name,
          duration: clip.duration,
          tracks: clip.tracks.map((track) => [track.name, Array.from(track.times), Array.from(track.values)]),
        })),
      );
      onDone(glbHeader().buffer);
    },
  };
  return { written, exporter: new AnimationExporter(gltf) };
}

test('the animation records are reset between exports of one root: both give the same clips', async (t) => {
  quiet(t);
  const config = withEntrance(presetDocument('chrono'), 0, { type: 'drop', duration: 0.4 });
  const root = new ArcanixAssembler().assemble(config);
  // The live graph would have run for a while before the export.
  for (const time of [0, 1.3, 2.9]) root.userData.onAnimate(time);
  const { written, exporter } = clipCapturingExporter();
  await exporter.exportGLB(root, { duration: 1, fps: 10 });
  await exporter.exportGLB(root, { duration: 1, fps: 10 });
  assert.ok(written[0].length >= 4);
  assert.equal(written[1].length, written[0].length);
  for (let c = 0; c < written[0].length; c += 1) {
    const [a, b] = [written[0][c], written[1][c]];
    assert.equal(b.name, a.name);
    assert.deepEqual(b.tracks.map((x) => x[0]), a.tracks.map((x) => x[0]), a.name);
    b.tracks.forEach(([name, times, values], i) => {
      assert.deepEqual(times, a.tracks[i][1], name);
      values.forEach((v, j) => assert.ok(Math.abs(v - a.tracks[i][2][j]) < 1e-6, `${a.name} ${name}`));
    });
  }
});

// The drop target is left out: the scene preparation removes it for good.
function treeCensus(root) {
  const census = { nodes: 0, lines: 0, ribbons: 0 };
  root.traverse((node) => {
    if (node.userData.isDropTarget) return;
    census.nodes += 1;
    if (node.isLine) census.lines += 1;
    if (node.name.endsWith('_compat')) census.ribbons += 1;
  });
  return census;
}

test('a try that fails half-way leaves nothing of its own in the root for the next try or the fallback', async (t) => {
  quiet(t);
  const drawnOn = () => withEntrance(presetDocument('runic'), 0, { type: 'drawOn', duration: 1 });
  const cases = [
    {
      name: 'a throw in the draw-on bake',
      inject: (exporter) => {
        const bake = exporter._bakeAnimationDeep.bind(exporter);
        exporter._bakeAnimationDeep = (root, d, fps, name, ...rest) => {
          if (name === 'DrawOn_Action') throw new Error('draw-on bake broke');
          return bake(root, d, fps, name, ...rest);
        };
      },
      profileId: 'windowsLegacyBake',
    },
    {
      name: 'a throw in the preparation',
      inject: (exporter) => {
        exporter.materialModifier.prepareForExport = async () => {
          throw new Error('preparation broke');
        };
      },
      profileId: 'staticFallback',
    },
  ];
  for (const { name, inject, profileId } of cases) {
    const root = new ArcanixAssembler().assemble(drawnOn());
    const before = treeCensus(root);
    const exporter = new AnimationExporter(new GLTFExporter());
    inject(exporter);
    const result = await exportAnimatedGlbWithFallback(root, exporter, 'x', { duration: 1, fps: 8 });
    assert.equal(result.profileId, profileId, name);
    assert.deepEqual(treeCensus(root), before, name);

    // The file is the one a clean root gives under the same profile.
    const clean = new ArcanixAssembler().assemble(drawnOn());
    const options = { duration: 1, fps: 8, multiAnimation: false, windowsCompat: true, legacyWindowsBake: true };
    const expected =
      profileId === 'staticFallback'
        ? await exportStaticGlb(clean)
        : await new AnimationExporter(new GLTFExporter()).exportGLB(clean, options);
    assert.equal(glbJson(result.bytes).nodes.length, glbJson(new Uint8Array(expected)).nodes.length, name);
  }
});

test('a layer whose radius is a text is left out of the file, with a message, and the file is valid', async (t) => {
  quiet(t);
  const config = presetDocument('classic');
  const bad = config.layers[0].children[0];
  bad.params.radius = 'x';
  const saves = captureSaves(config);
  await exportGLB();
  const [bytes, filename] = saves[0];
  assert.equal(filename, `arcanix_${config.name}_anim.glb`);
  const report = await validateBytes(bytes);
  assert.equal(report.issues.numErrors, 0, JSON.stringify(report.issues.messages.slice(0, 3)));
  const json = glbJson(bytes);
  assert.ok(json.nodes.some((node) => node.extras?.layerId === config.layers[0].children[1].id), 'the other layers are written');
  assert.ok(console.warn.mock.calls.some((call) => String(call.arguments[0]).includes(`layer ${bad.id}`)));
});

function nonFiniteGlb() {
  const geometry = new BufferGeometry().setAttribute('position', new Float32BufferAttribute([0, 0, 0, Number.NaN, 1, 0, 1, 1, 0], 3));
  return new Promise((resolve, reject) =>
    new GLTFExporter().parse(new Mesh(geometry), (output) => resolve(new Uint8Array(output)), reject, { binary: true }),
  );
}

test('a file holding numbers that are not finite is never handed on as saved', async (t) => {
  quiet(t);
  const invalid = await nonFiniteGlb();
  assert.ok((await validateBytes(invalid)).issues.numErrors > 0);

  const exporter = fakeExporter([invalid, invalid, invalid, invalid]);
  const root = new ArcanixAssembler().assemble(presetDocument('classic'));
  const result = await exportAnimatedGlbWithFallback(root, exporter, 'x', { duration: 1, fps: 4 });
  assert.equal(result.profileId, 'staticFallback');
  assert.equal((await validateBytes(result.bytes)).issues.numErrors, 0);
  const failures = console.warn.mock.calls.map((c) => c.arguments[0]).filter((m) => String(m).includes('validation failed'));
  assert.equal(failures.length, 4);

  t.mock.method(GLTFExporter.prototype, 'parse', (input, onDone) => onDone(invalid.buffer));
  const saves = captureSaves(presetDocument('classic'));
  await assert.rejects(exportGLB(), { message: 'GLB export failed: invalid binary output' });
  assert.deepEqual(saves, []);
});
