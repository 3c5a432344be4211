import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BufferGeometry, Group, InterpolateDiscrete, InterpolateLinear, Line, Mesh, MeshBasicMaterial, Vector3, VectorKeyframeTrack } from 'three';
import { AnimationExporter } from '../../web/model-export/index.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { presetDocument } from './glb-support.js';
import { nodesTheAnimationsMove } from '../../web/model-export/moving-nodes.js';
import { circle, doc, layer } from '../assembler/fixtures.js';
import { applyWindowsCompatibility } from '../../web/model-export/ribbons.js';

const exporter = new AnimationExporter({ parse() {} });

function rootWith(...children) {
  const root = new Group();
  for (const child of children) root.add(child);
  return root;
}

test('node names are node_, the type, and the first eight hex digits of the uuid', () => {
  const mesh = new Mesh();
  mesh.uuid = '3f2a9c1e-0000-4000-8000-000000000000';
  assert.equal(exporter._makeSafeNodeName(mesh, 7), 'node_Mesh_3f2a9c1e');
  assert.equal(mesh.name, 'node_Mesh_3f2a9c1e');
  const odd = new Group();
  odd.type = 'My-Type 2';
  odd.uuid = 'ab-cd-ef12-3456789';
  assert.equal(exporter._makeSafeNodeName(odd), 'node_My_Type_2_abcdef12');
});

test('nodes whose uuids begin alike are named apart, and each keeps its own tracks in a valid file', async () => {
  const { GLTFExporter } = await import('three/addons/exporters/GLTFExporter.js');
  const { clipsOf, glbProblems } = await import('./glb-support.js');
  const [first, second, third] = ['1111', '2222', '3333'].map((part, i) => {
    const mesh = new Mesh();
    mesh.uuid = `0123abcd-${part}-4000-8000-00000000000${i}`;
    mesh.position.x = i + 1;
    return mesh;
  });
  const root = rootWith(first, second, third);
  root.userData.onAnimate = (time) => {
    second.position.y = time;
  };
  const bytes = new Uint8Array(await new AnimationExporter(new GLTFExporter()).exportGLB(root, { duration: 1, fps: 4 }));
  assert.deepEqual(await glbProblems(bytes), []);
  assert.equal(first.name, 'node_Mesh_0123abcd', 'the first keeps the usual name');
  assert.equal(second.name, 'node_Mesh_0123abcd222240008000000000000001');
  const clips = Object.fromEntries(clipsOf(bytes).map((clip) => [clip.name, clip]));
  const keys = (clip, node, path) => clip.channels.find((channel) => channel.node === node.name && channel.path === path)?.values;
  assert.deepEqual([first, second, third].map((node) => keys(clips.Static, node, 'translation')), [[1, 0, 0], [2, 0, 0], [3, 0, 0]]);
  assert.deepEqual(keys(clips.FullAction, second, 'translation').slice(-3), [2, 1, 0]);
  assert.equal(keys(clips.FullAction, first, 'translation'), undefined);
  // A second export of the same root names every node as the first did.
  const names = [first, second, third].map((node) => node.name);
  await new AnimationExporter(new GLTFExporter()).exportGLB(root, { duration: 1, fps: 4 });
  assert.deepEqual([first, second, third].map((node) => node.name), names);
});

test('a deep bake over 4 seconds at 7.25 samples a second holds 30 keys, the last at 4', () => {
  const mesh = new Mesh();
  const root = rootWith(mesh);
  root.userData.onAnimate = (time) => mesh.position.set(time, 0, 0);
  const clip = exporter._bakeAnimationDeep(root, 4, 29 / 4, 'Animation');
  assert.equal(clip.name, 'Animation');
  assert.equal(clip.duration, 4);
  assert.deepEqual(clip.tracks.map((track) => track.name), [`${mesh.name}.position`]);
  const { times } = clip.tracks[0];
  assert.equal(times.length, 30);
  times.forEach((time, k) => assert.ok(Math.abs(time - (k * 4) / 29) < 1e-5));
  assert.ok(Math.abs(times.at(-1) - 4) < 1e-5);
});

test('the step count rounds duration times rate; a half rounds up', () => {
  const cases = [
    [2.5, 1, 4],
    [1, 2.5, 4],
    [0.1, 1, 2],
    [3, 24, 73],
  ];
  for (const [duration, fps, keys] of cases) {
    const mesh = new Mesh();
    const root = rootWith(mesh);
    root.userData.onAnimate = (time) => mesh.scale.setScalar(1 + time);
    const clip = exporter._bakeAnimationDeep(root, duration, fps, 'c');
    assert.equal(clip.tracks[0].times.length, keys, `${duration} s at ${fps}`);
  }
});

test('a track is kept only when some key moves more than 1e-4 from the first and all values are finite', () => {
  const cases = [
    [0.00005, false],
    [0.0002, true],
  ];
  for (const [move, kept] of cases) {
    const mesh = new Mesh();
    const root = rootWith(mesh);
    root.userData.onAnimate = (time) => mesh.position.set(time > 0.5 ? move : 0, 0, 0);
    const clip = exporter._bakeAnimationDeep(root, 1, 4, 'c');
    assert.equal(clip !== null, kept, String(move));
  }
  const mesh = new Mesh();
  const root = rootWith(mesh);
  root.userData.onAnimate = (time) => mesh.position.set(time > 0.5 ? Number.NaN : time, 0, 0);
  assert.equal(exporter._bakeAnimationDeep(root, 1, 4, 'c'), null);
  assert.equal(exporter._hasKeyframeChange([1, 2, 3], 3), false);
  assert.equal(exporter._isFiniteKeyframeArray([0, Infinity]), false);
});

test('the windows-compatible bake records meshes and groups only; drop targets and excluded nodes are left out', () => {
  const line = new Line(new BufferGeometry().setFromPoints([new Vector3(), new Vector3(1, 0, 0)]));
  const mesh = new Mesh();
  const excluded = new Mesh();
  const dropTarget = new Mesh();
  dropTarget.userData.isDropTarget = true;
  const group = new Group();
  group.add(line, mesh);
  const root = rootWith(group, excluded, dropTarget);
  root.userData.onAnimate = (time) => {
    for (const node of [line, mesh, excluded, dropTarget, group]) node.position.x = time;
  };
  const names = (clip) => clip.tracks.map((track) => track.name.split('.')[0]);
  const all = exporter._bakeAnimationDeep(root, 1, 2, 'c', null, { excludeNodes: new Set([excluded.uuid]) });
  assert.deepEqual(names(all), [group.name, line.name, mesh.name]);
  const compat = exporter._bakeAnimationDeep(root, 1, 2, 'c', null, { windowsCompat: true });
  assert.deepEqual(names(compat), [group.name, mesh.name, excluded.name]);
});

test('the static clip holds one key of every node, changing or not', () => {
  const root = rootWith(new Mesh(), new Group());
  const clip = exporter._createStaticClip(root, 'Static');
  assert.equal(clip.duration, 0.033);
  assert.equal(clip.tracks.length, 9);
  for (const track of clip.tracks) assert.deepEqual(Array.from(track.times), [0]);
});

test('the legacy bake records the root and its direct meshes and groups, keeps constant tracks and puts the pose back', () => {
  const inner = new Mesh();
  const child = new Group();
  child.add(inner);
  const root = rootWith(child, new Line());
  root.userData.onAnimate = (time) => {
    child.position.x = time;
    inner.position.x = time;
  };
  const clip = exporter._bakeAnimationWindowsLegacy(root, 1, 4);
  assert.equal(clip.name, `baked_anim_${root.uuid}`);
  assert.equal(clip.tracks.length, 6);
  assert.deepEqual(clip.tracks.map((track) => track.name.split('.')[0]), [root.name, root.name, root.name, child.name, child.name, child.name]);
  assert.equal(clip.tracks[0].times.length, 5);
  assert.equal(child.position.x, 0);
});

// The driver falls back to the legacy profile when the first one fails, on a root the failed try
// never named: the root and its circle must come out named apart there too.
test('a legacy export names the root with its children: a circle whose uuid begins as the root\'s keeps its own tracks in a valid file', async (t) => {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
  const { GLTFExporter } = await import('three/addons/exporters/GLTFExporter.js');
  const { exportAnimatedGlbWithFallback } = await import('../../web/model-export/index.js');
  const { clipsOf, glbProblems } = await import('./glb-support.js');
  const root = new ArcanixAssembler().assemble(presetDocument('classic'));
  const circleNode = root.children.find((child) => child.userData.layerId === 'arcanix-1');
  root.uuid = '0123abcd-1111-4000-8000-000000000000';
  circleNode.uuid = '0123abcd-2222-4000-8000-000000000001';
  const exporter = new AnimationExporter(new GLTFExporter());
  const prepare = exporter.materialModifier.prepareForExport.bind(exporter.materialModifier);
  let tries = 0;
  exporter.materialModifier.prepareForExport = async (target) => {
    tries += 1;
    if (tries === 1) throw new Error('first profile broke');
    return prepare(target);
  };
  const result = await exportAnimatedGlbWithFallback(root, exporter, 'x', { duration: 1, fps: 4 });
  assert.equal(result.profileId, 'windowsLegacyBake');
  assert.deepEqual(await glbProblems(result.bytes), []);
  assert.notEqual(root.name, circleNode.name);
  const [clip] = clipsOf(result.bytes);
  for (const node of [root, circleNode]) {
    const channels = clip.channels.filter((channel) => channel.node === node.name);
    assert.deepEqual(channels.map((channel) => channel.path), ['translation', 'rotation', 'scale'], node.name);
    const rotation = channels[1].values.slice(0, 4);
    node.quaternion.toArray().forEach((v, i) => assert.ok(Math.abs(rotation[i] - v) < 1e-6, `${node.name} starts turned as it rests`));
  }
});

// The draw-on pieces are made after the clips before them were baked: a piece whose uuid begins
// as a later node's must not take that node's name, which those clips bind to.
test('draw-on pieces are named apart from the nodes named before them, which keep their names and tracks', async (t) => {
  t.mock.method(console, 'log', () => {});
  const { GLTFExporter } = await import('three/addons/exporters/GLTFExporter.js');
  const { glbJson, glbProblems } = await import('./glb-support.js');
  const config = doc([
    circle([layer('Ring', 'Band', { innerRadius: 0.6, outerRadius: 0.8 }, { id: 'drawn' })], { containerAnimation: { type: 'drawOn', duration: 1 } }),
    circle([layer('Ring', 'Band', { innerRadius: 0.3, outerRadius: 0.4 }, { id: 'later', animation: { rotateSpeed: 1 } })]),
  ]);
  const root = new ArcanixAssembler().assemble(config);
  let later;
  root.traverse((node) => {
    if (node.userData.layerId === 'later' && node.isMesh) later = node;
  });
  later.uuid = '0123abcd-1111-4000-8000-000000000000';
  const exporter = new AnimationExporter(new GLTFExporter());
  const prepare = exporter._prepareDrawOnSegments.bind(exporter);
  const pieces = [];
  exporter._prepareDrawOnSegments = (...args) => {
    const prepared = prepare(...args);
    prepared.segmentParamsList.forEach(({ obj }, i) => {
      if (obj.userData.layerId !== undefined) return;
      obj.uuid = `0123abcd-2222-4000-8000-${String(i).padStart(12, '0')}`;
      pieces.push(obj);
    });
    return prepared;
  };
  const bytes = new Uint8Array(await exporter.exportGLB(root, { duration: 1, fps: 8 }));
  assert.ok(pieces.length > 0);
  assert.deepEqual(await glbProblems(bytes), []);
  assert.equal(later.name, 'node_Mesh_0123abcd', 'the node named first keeps its name');
  assert.equal(new Set([later, ...pieces].map((node) => node.name)).size, pieces.length + 1);
  const json = glbJson(bytes);
  const laterIndex = json.nodes.findIndex((node) => node.name === later.name);
  assert.equal(json.nodes[laterIndex].extras?.layerId, 'later', 'the name is still the later layer\'s');
  const targets = (name) => json.animations.find((a) => a.name === name).channels.map(({ target }) => target.node);
  assert.ok(targets('Static').includes(laterIndex));
  assert.ok(targets('FullAction').includes(laterIndex), 'the later layer still turns in FullAction');
});

test('draw-on step tracks show a piece from its start; a piece shown from 0 has one key', () => {
  const clip = { tracks: [] };
  const a = new Mesh();
  a.name = 'a';
  const b = new Mesh();
  b.name = 'b';
  const unnamed = new Mesh();
  const scale = new Vector3(2, 2, 1);
  exporter._addSparseDrawOnTracks(clip, [
    { obj: a, startT: 0, targetScale: scale },
    { obj: b, startT: 1.5, targetScale: scale },
    { obj: unnamed, startT: 1, targetScale: scale },
  ]);
  assert.deepEqual(clip.tracks.map((track) => track.name), ['a.scale', 'b.scale']);
  assert.deepEqual(Array.from(clip.tracks[0].times), [0]);
  assert.deepEqual(Array.from(clip.tracks[0].values), [2, 2, 1]);
  assert.deepEqual(Array.from(clip.tracks[1].times), [0, 1.5]);
  Array.from(clip.tracks[1].values).forEach((v, i) => assert.ok(Math.abs(v - [0.002, 0.002, 0.001, 2, 2, 1][i]) < 1e-7));
  assert.equal(clip.tracks[1].getInterpolation(), InterpolateDiscrete);
});

test('a step track for an object that already has a scale track is merged into it: one track, hidden until the start', () => {
  const pulse = new VectorKeyframeTrack('a.scale', [0, 1, 2, 3], [1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2]);
  const clip = { tracks: [pulse] };
  const a = new Mesh();
  a.name = 'a';
  exporter._addSparseDrawOnTracks(clip, [{ obj: a, startT: 1.5, targetScale: new Vector3(1, 1, 1) }]);
  assert.deepEqual(clip.tracks.map((track) => track.name), ['a.scale']);
  const [merged] = clip.tracks;
  assert.equal(merged.getInterpolation(), InterpolateLinear);
  const times = Array.from(merged.times);
  assert.ok(times.every((time, i) => i === 0 || time > times[i - 1]), `keys ${times}`);
  const at = (time) => merged.createInterpolant().evaluate(time)[0];
  const cases = [
    [0, 0.001],
    [1, 0.002],
    [1.49, 0.00151],
    [1.5, 1.5],
    [2, 1],
    [3, 2],
  ];
  for (const [time, value] of cases) assert.ok(Math.abs(at(time) - value) < 1e-6, `t=${time}: ${at(time)} vs ${value}`);
});

test('a reset puts rotations, orbits and entrances back to their start and draw ranges to the whole geometry', () => {
  const config = presetDocument('classic');
  config.layers[0].containerAnimation = { ...config.layers[0].containerAnimation, type: 'drawOn', duration: 1 };
  const root = new ArcanixAssembler().assemble(config);
  const firstPose = [];
  root.userData.onAnimate(0);
  root.traverse((node) => firstPose.push(node.quaternion.clone()));
  root.userData.onAnimate(3);
  exporter._resetAnimationUserData(root);
  let whole = true;
  root.traverse((node) => {
    if (node.geometry && node.geometry.drawRange.count !== Infinity) whole = false;
    for (const record of node.userData._animStates ?? []) {
      assert.equal(record.lastTime, null);
      if ('rotateAngle' in record) assert.equal(record.rotateAngle, 0);
      if ('containerAnimCompleted' in record) assert.equal(record.containerAnimCompleted, false);
    }
  });
  assert.ok(whole);
  root.userData.onAnimate(0);
  let i = 0;
  root.traverse((node) => assert.ok(node.quaternion.angleTo(firstPose[i++]) < 1e-6));
});

test('a snapshot puts back poses and material opacities of the nodes it knows, not of later ones', () => {
  const material = new MeshBasicMaterial({ opacity: 0.4 });
  const mesh = new Mesh(undefined, material);
  const root = rootWith(mesh);
  const snapshot = exporter._captureObjectState(root);
  const later = new Mesh();
  later.position.x = 3;
  root.add(later);
  mesh.position.set(1, 2, 3);
  mesh.scale.setScalar(5);
  material.opacity = 0.9;
  exporter._resetObjectState(root, snapshot);
  assert.deepEqual(mesh.position.toArray(), [0, 0, 0]);
  assert.deepEqual(mesh.scale.toArray(), [1, 1, 1]);
  assert.equal(material.opacity, 0.4);
  assert.equal(later.position.x, 3);
});

// Every mesh, group and line sampled at every time, as the viewer shows it then and as the keep
// rule reads it: what a bake must write, however it finds the nodes that move.
function everyNode(root) {
  const nodes = [];
  root.traverse((node) => nodes.push(node));
  return nodes;
}

// Tracks named by their node's place in walk order, as each root has uuids of its own.
function trackList(root, clip) {
  const place = new Map();
  let i = 0;
  root.traverse((node) => {
    if ((node.isMesh || node.isGroup || node.isLine) && !node.userData.isDropTarget) place.set(node.name, i++);
  });
  return clip.tracks.map((track) => {
    const dot = track.name.lastIndexOf('.');
    return [`${place.get(track.name.slice(0, dot))}${track.name.slice(dot)}`, track.values];
  });
}

test('a bake writes the keys of recording every node, whether or not it is told which nodes move', () => {
  const config = presetDocument('celestial');
  config.layers[0].containerAnimation = { ...config.layers[0].containerAnimation, type: 'rise', delay: 0.5, duration: 2, postOrbit: { enabled: true } };
  // As the clip set has each root before a bake: its snapshot put back (which also sets each
  // rotation from its quaternion) and its records reset.
  const fresh = () => {
    const root = new ArcanixAssembler().assemble(config);
    root.traverse((node) => exporter._makeSafeNodeName(node));
    root.userData.snapshot = exporter._captureObjectState(root);
    exporter._resetObjectState(root, root.userData.snapshot);
    return root;
  };
  const reference = fresh();
  const expected = trackList(reference, exporter._bakeAnimationDeep(reference, 4, 29 / 4, 'c', null, { candidates: new Set(everyNode(reference)) }));
  assert.ok(expected.length > 10, `${expected.length} tracks`);

  const told = fresh();
  const moved = new Set();
  assert.deepEqual(trackList(told, exporter._bakeAnimationDeep(told, 4, 29 / 4, 'c', null, { moved })), expected);
  const all = [];
  told.traverse((node) => all.push(node));
  assert.ok(moved.size > 0 && moved.size < all.length / 2, `${moved.size} of ${all.length} move`);
  exporter._resetObjectState(told, told.userData.snapshot);
  exporter._resetAnimationUserData(told);
  assert.deepEqual(trackList(told, exporter._bakeAnimationDeep(told, 4, 29 / 4, 'c', null, { candidates: moved })), expected);
  // The nodes the animations say they move, as the clip set asks before any bake.
  exporter._resetObjectState(told, told.userData.snapshot);
  exporter._resetAnimationUserData(told);
  const said = nodesTheAnimationsMove(told);
  assert.ok(said.size < all.length / 2, `${said.size} of ${all.length}`);
  assert.deepEqual(trackList(told, exporter._bakeAnimationDeep(told, 4, 29 / 4, 'c', null, { candidates: said })), expected);
});

test('what stands in for a moving line is sampled with it; a pose function that does not say leaves every node to sample', () => {
  const config = doc([circle([layer('Shape', 'Pentagram', { radius: 0.8, points: 5, step: 2 }, { id: 'star', animation: { rotateSpeed: 1 } })])]);
  const root = new ArcanixAssembler().assemble(config);
  const [line] = root.userData.onAnimate.movingObjects();
  assert.ok(line.isLine);
  const undo = applyWindowsCompatibility(root);
  assert.equal(line.parent, null, 'the line is out of the tree');
  const said = [...nodesTheAnimationsMove(root)];
  assert.equal(said.length, 1);
  assert.ok(said[0].isMesh && said[0].quaternion === line.quaternion, 'its ribbon is');
  undo();
  root.userData.onAnimate = () => {};
  assert.equal(nodesTheAnimationsMove(root), null);
});

test('a bake tells which nodes moved at any sample, and names the nodes it is told to leave out', () => {
  const late = new Mesh();
  const still = new Mesh();
  const turned = new Group();
  const signed = new Mesh();
  signed.scale.x = 0;
  const root = rootWith(late, still, turned, signed);
  const pose = (time) => {
    if (time > 0.9) late.position.z = 1;
    still.position.x = 0;
    turned.rotation.z = time;
    // A -0 is written as such: the node has moved, though by nothing a track keeps.
    signed.scale.x = time > 0.5 ? -0 : 0;
  };
  const moved = new Set();
  exporter._bakeAnimationDeep(root, 1, 4, 'c', pose, { moved });
  assert.deepEqual([late, still, turned, signed].map((node) => moved.has(node)), [true, false, true, true]);
  const clip = exporter._bakeAnimationDeep(root, 1, 4, 'c', pose, { candidates: new Set([turned]) });
  assert.deepEqual(clip.tracks.map((track) => track.name), [`${turned.name}.quaternion`]);
  assert.ok(late.name.startsWith('node_Mesh_') && still.name.startsWith('node_Mesh_'));
});
