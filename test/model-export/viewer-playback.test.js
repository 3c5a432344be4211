// Entrances, replacements and opacities read back with three.js's loader and mixer, against what
// the viewer's onAnimate shows of the same document at the same times.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Box3, Quaternion, Vector3 } from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { EXPORT_PATHS, clipPlayer, loadGlb, presetDocument, shownTriangles, viewerAt60, writeGlbBy } from './glb-support.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { AnimationExporter, exportAnimatedGlbWithFallback } from '../../web/model-export/index.js';
import { band, circle, doc, layer } from '../assembler/fixtures.js';

function quiet(t) {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
}

async function exported(config, duration, fps, options = {}) {
  const root = new ArcanixAssembler().assemble(config);
  const output = await new AnimationExporter(new GLTFExporter()).exportGLB(root, { duration, fps, ...options });
  return loadGlb(new Uint8Array(output));
}

function nodesOf(scene, test) {
  const found = [];
  scene.traverse((node) => {
    if (test(node)) found.push(node);
  });
  return found;
}

const layerNode = (scene, id) => nodesOf(scene, (node) => node.userData.layerId === id)[0];

function withEntrance(config, containerAnimation) {
  config.layers[0].containerAnimation = { ...config.layers[0].containerAnimation, ...containerAnimation };
  return config;
}

// How far the viewer has faded a circle in, from the first of its materials.
function fadeOf(viewerRoot, id) {
  const material = layerNode(viewerRoot, id).children.map((c) => c.material).find((m) => m && !Array.isArray(m));
  return () => material.opacity;
}

async function compareFade(config, clips, duration, fps, times) {
  const viewer = viewerAt60(config());
  const opacity = fadeOf(viewer.root, 'arcanix-1');
  const full = viewerAt60(config());
  full.poseTo(99);
  const fullOpacity = fadeOf(full.root, 'arcanix-1')();
  for (const clip of clips) {
    const gltf = await exported(config(), duration, fps);
    const node = layerNode(gltf.scene, 'arcanix-1');
    const rest = node.scale.x;
    const play = await clipPlayer(gltf, clip);
    for (const time of times) {
      viewer.poseTo(time);
      play(time);
      const shown = node.scale.x / rest;
      const faded = opacity() / fullOpacity;
      assert.ok(Math.abs(shown - faded) < 2e-3, `${clip} t=${time}: file ${shown}, viewer ${faded}`);
    }
  }
}

test('a fade-in that starts after the clip ends keeps the circle hidden for the whole clip', async (t) => {
  quiet(t);
  const config = () => withEntrance(presetDocument('classic'), { type: 'fadeIn', delay: 5, duration: 1 });
  await compareFade(config, ['FadeIn_Action', 'FullAction'], 4, 8, [0, 0.5, 2, 3.5, 4]);
  await compareFade(() => withEntrance(presetDocument('classic'), { type: 'fadeIn', delay: 4, duration: 1 }), ['FullAction'], 4, 8, [1, 3.875]);
});

// Before the post-orbit takes over at 2.5 s, every pose of the circle in the file is the
// viewer's: at rest, and in each clip that carries its entrance.
test('a rising circle with the post-orbit on starts in the file where the viewer starts it', async (t) => {
  quiet(t);
  const entrance = { type: 'rise', delay: 0.5, duration: 2, postOrbit: { enabled: true, radius: 0.5 } };
  const config = () => withEntrance(presetDocument('classic'), entrance);
  const viewer = viewerAt60(config());
  const live = layerNode(viewer.root, 'arcanix-1');
  viewer.poseTo(0);
  const start = worldPose(live).position;
  assert.ok(live.position.distanceTo(new Vector3(0, 0, -2)) < 1e-9, `the viewer starts at ${live.position.toArray()}`);

  const paths = [
    ['multiAnimationDeep', ['Static', 'Orbit_Action', 'ContainerMove_Action', 'FullAction']],
    ['windowsCompatDeep', ['Animation']],
    ['windowsLegacyBake', [(name) => name.startsWith('baked_anim_')]],
    ['windowsRootClipMinimal', []],
  ];
  for (const [path, clips] of paths) {
    const written = () => writeGlbBy(path, config(), { duration: 4, fps: 8 });
    const rest = await loadGlb(await written());
    rest.scene.updateMatrixWorld(true);
    const restPosition = worldPose(layerNode(rest.scene, 'arcanix-1')).position;
    assert.ok(restPosition.distanceTo(start) < 1e-4, `${path} rest pose: ${restPosition.toArray()} vs ${start.toArray()}`);
    for (const clip of clips) {
      const gltf = await loadGlb(await written());
      const name = typeof clip === 'function' ? gltf.animations.map((a) => a.name).find(clip) : clip;
      const play = await clipPlayer(gltf, name);
      const moving = viewerAt60(config());
      for (const time of [0, 0.25, 0.5, 1, 1.5, 2, 2.25, 2.375]) {
        moving.poseTo(time);
        play(time);
        const file = worldPose(layerNode(gltf.scene, 'arcanix-1')).position;
        const expected = worldPose(layerNode(moving.root, 'arcanix-1')).position;
        const shown = name === 'Static' ? start : expected;
        assert.ok(file.distanceTo(shown) < 1e-4, `${path} ${name} t=${time}: ${file.toArray()} vs ${shown.toArray()}`);
      }
    }
  }
});

test('after a try that fails between its end pose and its pose at 0, the next try still starts the circle where the viewer does', async (t) => {
  quiet(t);
  const config = withEntrance(presetDocument('classic'), { type: 'rise', delay: 0.5, duration: 2, postOrbit: { enabled: true, radius: 0.5 } });
  const root = new ArcanixAssembler().assemble(config);
  const exporter = new AnimationExporter(new GLTFExporter());
  const prepare = exporter.materialModifier.prepareForExport.bind(exporter.materialModifier);
  let calls = 0;
  exporter.materialModifier.prepareForExport = async (target) => {
    calls += 1;
    if (calls === 1) throw new Error('preparation failed');
    return prepare(target);
  };
  const result = await exportAnimatedGlbWithFallback(root, exporter, 'x', { duration: 4, fps: 8 });
  assert.equal(result.profileId, 'windowsLegacyBake');
  const gltf = await loadGlb(result.bytes);
  assert.ok(layerNode(gltf.scene, 'arcanix-1').position.distanceTo(new Vector3(0, 0, -2)) < 1e-4);
});

test('whatever the easing, the fade-in grows the circle easing out and draw-on pieces appear evenly over the entrance', async (t) => {
  quiet(t);
  const easeOut = (p) => 1 - (1 - p) ** 2;
  for (const easing of ['easeIn', 'linear', 'easeInOut', 'easeOut']) {
    const faded = await exported(withEntrance(presetDocument('classic'), { type: 'fadeIn', delay: 0.5, duration: 2, easing }), 3, 8);
    const node = layerNode(faded.scene, 'arcanix-1');
    const rest = node.scale.x;
    const grow = await clipPlayer(faded, 'FadeIn_Action');
    for (const time of [0.75, 1, 1.5, 2, 2.25, 2.75]) {
      grow(time);
      const expected = easeOut(Math.min(1, (time - 0.5) / 2));
      assert.ok(Math.abs(node.scale.x / rest - expected) < 1e-5, `fade-in ${easing} t=${time}: ${node.scale.x / rest}`);
    }

    const drawn = await exported(doc([circle([band({ id: 'ring' })], { id: 'c', containerAnimation: { type: 'drawOn', delay: 0.5, duration: 2, easing } })]), 3, 24);
    const draw = await clipPlayer(drawn, 'DrawOn_Action');
    const shares = [];
    for (const time of [0.75, 1, 1.25, 1.5, 1.75, 2, 2.25]) {
      draw(time);
      shares.push([time, shownTriangles(drawn.scene)]);
    }
    // Played to its end last: a clip played once holds its last pose from then on.
    draw(2.75);
    const whole = shownTriangles(drawn.scene);
    for (const [time, triangles] of shares) {
      // 16 pieces, piece i shown from 0.5 + i / 8.
      const expected = Math.floor((time - 0.5) * 8 + 1e-9 + 1) / 16;
      assert.ok(Math.abs(triangles / whole - expected) < 1e-6, `draw-on ${easing} t=${time}: ${triangles / whole} vs ${expected}`);
    }
  }
});

test('a draw-on that ends after the clip: the motion of FullAction ends with the clip, DrawOn_Action bakes it on to the end of the draw-on', async (t) => {
  quiet(t);
  const config = doc([
    circle([band({ id: 'ring' })], { id: 'c', containerAnimation: { type: 'drawOn', delay: 1, duration: 6 } }),
    circle([band({ id: 'spinner', animation: { rotateSpeed: 1 } }, { innerRadius: 0.2, outerRadius: 0.3 })], { id: 'd' }),
  ]);
  const gltf = await exported(config, 4, 8);
  const spinner = layerNode(gltf.scene, 'spinner').name;
  const end = (name) => {
    const track = gltf.animations.find((clip) => clip.name === name).tracks.find((one) => one.name === `${spinner}.quaternion`);
    return track.times[track.times.length - 1];
  };
  assert.ok(Math.abs(end('FullAction') - 4) < 1e-6, `FullAction ${end('FullAction')}`);
  assert.ok(Math.abs(end('DrawOn_Action') - 7) < 1e-6, `DrawOn_Action ${end('DrawOn_Action')}`);
  const length = gltf.animations.find((clip) => clip.name === 'DrawOn_Action').duration;
  assert.ok(Math.abs(length - 7) < 1e-6, `DrawOn_Action ${length}`);
});

// What share of a drawn-on circle the viewer draws: its draw range against the whole geometry.
function drawnShare(viewerRoot, id) {
  let drawn = 0;
  let whole = 0;
  layerNode(viewerRoot, id).traverse((node) => {
    const geometry = node.geometry;
    if (!geometry || node.userData.isDropTarget) return;
    const count = geometry.index ? geometry.index.count : geometry.getAttribute('position').count;
    whole += count;
    drawn += Math.min(count, geometry.drawRange.count);
  });
  return drawn / whole;
}

test('draw-on pieces that start after the clip ends still pop in at their starts in FullAction, as in DrawOn_Action and the viewer', async (t) => {
  quiet(t);
  // 16 pieces a ring, piece i shown from 3 + i / 8: the last eight start after the clip's 4
  // seconds. The pieces of the pulsing ring carry its pulse.
  const pulsing = { pulseEnabled: true, pulseSpeed: 2, pulseMagnitude: 0.2 };
  const config = () =>
    doc([
      circle([band({ id: 'ring' }), band({ id: 'pulsing', animation: pulsing }, { innerRadius: 0.3, outerRadius: 0.4 })], {
        id: 'c',
        containerAnimation: { type: 'drawOn', delay: 3, duration: 2 },
      }),
      circle([band({ id: 'spinner', animation: { rotateSpeed: 1 } }, { innerRadius: 0.2, outerRadius: 0.3 })], { id: 'd' }),
    ]);
  const times = [3.3, 3.8, 4.2, 4.45, 4.7, 4.95, 5.5];
  const shares = {};
  let whole;
  for (const clip of ['DrawOn_Action', 'FullAction']) {
    const gltf = await exported(config(), 4, 8);
    // A player of its own for each time: one that has played a clip to its end holds there.
    const shownAt = async (time) => {
      (await clipPlayer(gltf, clip))(time);
      return shownTriangles(layerNode(gltf.scene, 'c'));
    };
    whole ??= await shownAt(6);
    assert.equal(await shownAt(6), whole, `${clip}: the whole circle from the end of the draw-on`);
    shares[clip] = [];
    for (const time of times) shares[clip].push((await shownAt(time)) / whole);
  }
  const viewer = viewerAt60(config());
  times.forEach((time, i) => {
    viewer.poseTo(time);
    const viewerShare = drawnShare(viewer.root, 'c');
    assert.equal(shares.FullAction[i], shares.DrawOn_Action[i], `t=${time}`);
    // The pieces pop in one sixteenth at a time, the viewer draws on smoothly.
    assert.ok(Math.abs(shares.FullAction[i] - viewerShare) <= 1 / 16 + 1e-9, `t=${time}: file ${shares.FullAction[i]}, viewer ${viewerShare}`);
  });
});

// The box of what a circle shows in the file (objects of a visible size) and in the viewer.
function shownBox(node) {
  const box = new Box3();
  const scale = new Vector3();
  node.traverse((part) => {
    if (!(part.isMesh || part.isLine) || part.userData.isDropTarget) return;
    part.getWorldScale(scale);
    if (Math.max(scale.x, scale.y, scale.z) > 0.01) box.expandByObject(part, true);
  });
  return box;
}

const MOVING_DRAWN_ON = {
  'rising orbs': () => [layer('Effect', 'RisingOrbs', { count: 6, radius: 0.8, size: 0.08 }, { id: 'orbs' })],
  'an orbiting child ring': () => [
    band({ id: 'ring', children: [band({ id: 'child', animation: { orbitSpeed: 1.5, orbitRadius: 1 } }, { innerRadius: 0.1, outerRadius: 0.2 })] }),
  ],
  'a pulsing outline': () => [
    layer('Shape', 'Polygon', { radius: 0.8, sides: 6 }, { id: 'p', animation: { pulseEnabled: true, pulseSpeed: 2, pulseMagnitude: 0.3 } }),
  ],
  'a turning pentagram': () => [layer('Shape', 'Pentagram', { radius: 0.8, points: 5, step: 2 }, { id: 's', animation: { rotateSpeed: 1 } })],
};

test('the pieces of a drawn-on object carry its own motion in FullAction and DrawOn_Action', async (t) => {
  quiet(t);
  for (const [name, content] of Object.entries(MOVING_DRAWN_ON)) {
    const config = () => doc([circle(content(), { id: 'c', containerAnimation: { type: 'drawOn', delay: 0, duration: 1 } })]);
    for (const clip of ['FullAction', 'DrawOn_Action']) {
      const gltf = await exported(config(), 4, 8);
      const play = await clipPlayer(gltf, clip);
      const viewer = viewerAt60(config());
      for (const time of [1.5, 2.25, 3, 4]) {
        viewer.poseTo(time);
        play(time);
        const expected = new Box3().setFromObject(layerNode(viewer.root, 'c'), true);
        const shown = shownBox(layerNode(gltf.scene, 'c'));
        const off = Math.max(shown.min.distanceTo(expected.min), shown.max.distanceTo(expected.max));
        // The sectors have vertices at other angles than the whole disc: a small orb's box
        // differs by up to 0.004.
        assert.ok(off < 1e-2, `${name}, ${clip} t=${time}: ${off} off`);
      }
    }
  }
});

function worldPose(node) {
  const position = new Vector3();
  const quaternion = new Quaternion();
  node.matrixWorld.decompose(position, quaternion, new Vector3());
  return { position, quaternion };
}

test('a dashed layer with its own rotation and orbit moves as the viewer moves it', async (t) => {
  quiet(t);
  const config = () =>
    doc([circle([band({ id: 'dashed', animation: { rotateSpeed: 0.8, orbitSpeed: 0.2, orbitRadius: 0.5 } }, { dashed: true })], { id: 'c' })]);
  const cases = [
    ['FullAction', {}],
    ['Animation', { multiAnimation: false }],
  ];
  for (const [clip, options] of cases) {
    const gltf = await exported(config(), 4, 8, options);
    const play = await clipPlayer(gltf, clip);
    const viewer = viewerAt60(config());
    const node = layerNode(gltf.scene, 'dashed');
    assert.ok(node.isLineSegments, 'written as dashes');
    for (const time of [1, 2.5, 4]) {
      viewer.poseTo(time);
      play(time);
      const file = worldPose(node);
      const live = worldPose(layerNode(viewer.root, 'dashed'));
      assert.ok(file.position.distanceTo(live.position) < 1e-4, `${clip} t=${time} position`);
      assert.ok(Math.abs(Math.abs(file.quaternion.dot(live.quaternion)) - 1) < 1e-6, `${clip} t=${time} rotation`);
    }
  }
});

test('a rising orb whose opacity starts at 0 is written at its visible opacity by every path', async (t) => {
  quiet(t);
  const config = () => doc([circle([layer('Effect', 'RisingOrbs', { count: 4 }, { id: 'orbs' })], { id: 'c' })]);
  const viewer = viewerAt60(config());
  const orbs = layerNode(viewer.root, 'orbs').children;
  const peak = orbs.map(() => 0);
  for (let time = 0; time <= 3; time += 1 / 60) {
    viewer.poseTo(time);
    orbs.forEach((orb, i) => (peak[i] = Math.max(peak[i], orb.material.opacity)));
  }
  for (const path of EXPORT_PATHS) {
    const gltf = await loadGlb(await writeGlbBy(path, config()));
    const written = layerNode(gltf.scene, 'orbs').children.filter((node) => node.isMesh);
    assert.equal(written.length, orbs.length, path);
    written.forEach((orb, i) => assert.ok(Math.abs(orb.material.opacity - peak[i]) < 1e-2, `${path} orb ${i}: ${orb.material.opacity} vs ${peak[i]}`));
  }
});

test('under the ribbon profiles the celestial planets stay, where the viewer has them, and every ribbon is opaque', async (t) => {
  quiet(t);
  const planets = ['planet-a', 'planet-b', 'planet-c'];
  for (const path of ['windowsLegacyBake', 'windowsCompatDeep', 'windowsRootClipMinimal']) {
    for (const key of ['celestial', 'classic']) {
      const gltf = await loadGlb(await writeGlbBy(path, presetDocument(key)));
      if (key === 'celestial') for (const id of planets) assert.ok(layerNode(gltf.scene, id), `${path}: ${id}`);

      const viewer = viewerAt60(presetDocument(key));
      viewer.poseTo(0);
      const lines = nodesOf(viewer.root, (n) => n.isLine);
      assert.ok(lines.some((n) => [n.material].flat()[0].opacity < 1), `${key} has translucent lines`);
      // Ribbons are the meshes without texture coordinates: every generator's mesh has them.
      const ribbons = nodesOf(gltf.scene, (n) => n.isMesh && !n.geometry.getAttribute('uv'));
      assert.equal(ribbons.length, lines.length, `${path} ${key}`);
      for (const { material } of ribbons) {
        assert.deepEqual([material.transparent, material.opacity, material.depthWrite], [false, 1, true], `${path} ${key}: ${material.name}`);
      }
    }
  }

  const gltf = await loadGlb(await writeGlbBy('windowsCompatDeep', presetDocument('celestial'), { duration: 2, fps: 8 }));
  const play = await clipPlayer(gltf, 'Animation');
  const viewer = viewerAt60(presetDocument('celestial'));
  for (const time of [0, 1, 2]) {
    viewer.poseTo(time);
    play(time);
    for (const id of planets) {
      const file = worldPose(layerNode(gltf.scene, id)).position;
      const live = worldPose(layerNode(viewer.root, id)).position;
      assert.ok(file.distanceTo(live) < 1e-4, `${id} t=${time}: ${file.toArray()} vs ${live.toArray()}`);
    }
  }
});
