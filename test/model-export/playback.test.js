// Written files read back with three.js's loader and mixer, compared with what the viewer's
// onAnimate shows at the same times.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Box3, Quaternion, Vector3 } from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { atDisplayFrames, clipPlayer, glbJson, loadGlb, presetDocument, shownTriangles } from './glb-support.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { AnimationExporter } from '../../web/model-export/index.js';
import { resetAnimationUserData } from '../../web/model-export/object-state.js';
import { band, circle, doc } from '../assembler/fixtures.js';

function quiet(t) {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
}

async function exportFirstProfile(config, duration, fps) {
  const root = new ArcanixAssembler().assemble(config);
  const output = await new AnimationExporter(new GLTFExporter()).exportGLB(root, { duration, fps });
  return new Uint8Array(output);
}

function withEntrance(config, containerAnimation) {
  config.layers[0].containerAnimation = { ...config.layers[0].containerAnimation, ...containerAnimation };
  return config;
}

const alphas = (bytes) => glbJson(bytes).materials.map((m) => m.pbrMetallicRoughness?.baseColorFactor?.[3] ?? 1).sort();

test('a fade-in that ends after the clip leaves every material at its faded-in opacity', async (t) => {
  quiet(t);
  const plain = alphas(await exportFirstProfile(presetDocument('classic'), 1, 8));
  for (const entrance of [{ delay: 2, duration: 1 }, { delay: 0.5, duration: 3 }]) {
    const faded = alphas(await exportFirstProfile(withEntrance(presetDocument('classic'), { type: 'fadeIn', ...entrance }), 1, 8));
    assert.equal(faded.length, plain.length);
    faded.forEach((alpha, i) => assert.ok(Math.abs(alpha - plain[i]) < 1e-6, `${JSON.stringify(entrance)}: ${alpha} vs ${plain[i]}`));
  }
});

function viewerOf(config) {
  const root = new ArcanixAssembler().assemble(config);
  return { root, pose: (time) => root.userData.onAnimate(time) };
}

function layerNode(scene, layerId) {
  let found;
  scene.traverse((node) => {
    if (!found && node.userData.layerId === layerId) found = node;
  });
  return found;
}

test('at speed 2 the fade-in grows the circle over the same seconds in which the viewer fades it in', async (t) => {
  quiet(t);
  const config = () => ({ ...withEntrance(presetDocument('classic'), { type: 'fadeIn', delay: 1, duration: 1 }), speed: 2 });
  const gltf = await loadGlb(await exportFirstProfile(config(), 2, 20));
  const play = await clipPlayer(gltf, 'FadeIn_Action');
  const node = layerNode(gltf.scene, 'arcanix-1');
  const restScale = node.scale.x;
  const viewer = viewerOf(config());
  const material = layerNode(viewer.root, 'arcanix-1').children.map((c) => c.material).find((m) => m && !Array.isArray(m));
  viewer.pose(99);
  const fullOpacity = material.opacity;
  for (const time of [0.25, 0.45, 0.55, 0.6, 0.75, 0.9, 1, 1.5]) {
    play(time);
    viewer.pose(time);
    const shown = node.scale.x / restScale;
    const faded = material.opacity / fullOpacity;
    assert.ok(Math.abs(shown - faded) < 2e-3, `t=${time}: scale ${shown}, opacity ${faded}`);
  }
});


test('at speed 2 a drawn-on ring appears over the same seconds in which the viewer draws it', async (t) => {
  quiet(t);
  const config = () => doc([circle([band({ id: 'ring' })], { id: 'c', containerAnimation: { type: 'drawOn', delay: 0, duration: 2 } })], { speed: 2 });
  const gltf = await loadGlb(await exportFirstProfile(config(), 2, 24));
  const play = await clipPlayer(gltf, 'DrawOn_Action');
  play(1.5);
  const whole = shownTriangles(gltf.scene);
  const viewer = viewerOf(config());
  const ring = layerNode(viewer.root, 'ring');
  const count = ring.geometry.index.count;
  for (const time of [0.1, 0.3, 0.5, 0.7, 0.9, 1.2]) {
    play(time);
    viewer.pose(time);
    const drawn = Math.min(count, ring.geometry.drawRange.count) / count;
    const shown = shownTriangles(gltf.scene) / whole;
    assert.ok(Math.abs(shown - drawn) <= 1 / 16 + 1e-6, `t=${time}: file ${shown}, viewer ${drawn}`);
  }
});

function shownBox(scene) {
  const box = new Box3();
  const scale = new Vector3();
  scene.traverse((node) => {
    if (!node.isMesh || node.userData.isDropTarget) return;
    node.getWorldScale(scale);
    if (Math.max(scale.x, scale.y, scale.z) > 0.01) box.expandByObject(node);
  });
  return box;
}

// A drawn-on ring, itself scaled, whose repeated child rings sit outside it.
const ringWithRepeatedChildren = () =>
  doc([
    circle(
      [
        band(
          {
            id: 'ring',
            transform: { scale: { x: 1.2, y: 1.2, z: 1.2 } },
            children: [band({ id: 'child', repeat: { count: 4, radius: 1.5, rotateToTangent: true } }, { innerRadius: 0.1, outerRadius: 0.2 })],
          },
          {},
        ),
      ],
      { id: 'c', containerAnimation: { type: 'drawOn', delay: 0, duration: 1 } },
    ),
    // Something that moves, so that there is a FullAction to carry the draw-on.
    circle([band({ id: 'spinner', animation: { rotateSpeed: 1 } }, { innerRadius: 0.2, outerRadius: 0.3 })], { id: 'd' }),
  ]);

test('after a draw-on the repeated children of the drawn-on ring sit where Static and the viewer have them', async (t) => {
  quiet(t);
  const gltf = await loadGlb(await exportFirstProfile(ringWithRepeatedChildren(), 2, 12));
  const children = [];
  gltf.scene.traverse((node) => {
    if (node.userData.layerId === 'child') children.push(node);
  });
  assert.equal(children.length, 4);
  const poseOf = (node) => {
    const position = new Vector3();
    const quaternion = new Quaternion();
    node.matrixWorld.decompose(position, quaternion, new Vector3());
    return { position, quaternion };
  };
  (await clipPlayer(gltf, 'Static'))(0);
  const still = children.map(poseOf);

  const viewer = viewerOf(ringWithRepeatedChildren());
  viewer.pose(1.5);
  viewer.root.remove(viewer.root.children.find((node) => node.userData.isDropTarget));
  viewer.root.updateMatrixWorld(true);
  const expected = new Box3().setFromObject(viewer.root);

  for (const clipName of ['FullAction', 'DrawOn_Action']) {
    const fresh = await loadGlb(await exportFirstProfile(ringWithRepeatedChildren(), 2, 12));
    const kids = [];
    fresh.scene.traverse((node) => {
      if (node.userData.layerId === 'child') kids.push(node);
    });
    (await clipPlayer(fresh, clipName))(1.5);
    kids.forEach((node, i) => {
      const { position, quaternion } = poseOf(node);
      assert.ok(position.distanceTo(still[i].position) < 1e-4, `${clipName} child ${i}: ${position.toArray()} vs ${still[i].position.toArray()}`);
      assert.ok(Math.abs(Math.abs(quaternion.dot(still[i].quaternion)) - 1) < 1e-5, `${clipName} child ${i} rotation`);
    });
    const shown = shownBox(fresh.scene);
    for (const axis of ['x', 'y', 'z']) {
      assert.ok(Math.abs(shown.min[axis] - expected.min[axis]) < 2e-3, `${clipName} min ${axis}: ${shown.min[axis]} vs ${expected.min[axis]}`);
      assert.ok(Math.abs(shown.max[axis] - expected.max[axis]) < 2e-3, `${clipName} max ${axis}: ${shown.max[axis]} vs ${expected.max[axis]}`);
    }
  }
});

test('at rest, in Static and in Rotate_Action the draw-on pieces are hidden: the figure is drawn once', async (t) => {
  quiet(t);
  const config = () => withEntrance(presetDocument('runic'), { type: 'drawOn', duration: 1 });
  const viewer = viewerOf(config());
  viewer.pose(5);
  viewer.root.remove(viewer.root.children.find((node) => node.userData.isDropTarget));
  let drawn = 0;
  viewer.root.traverse((node) => {
    if (node.isMesh) drawn += node.geometry.index ? node.geometry.index.count : node.geometry.getAttribute('position').count;
  });
  const bytes = await exportFirstProfile(config(), 1, 12);
  assert.equal(shownTriangles((await loadGlb(bytes)).scene), drawn, 'rest pose');
  for (const clipName of ['Static', 'Rotate_Action']) {
    const gltf = await loadGlb(bytes);
    (await clipPlayer(gltf, clipName))(0.5);
    assert.equal(shownTriangles(gltf.scene), drawn, clipName);
  }
});

// The export's own root, reset and posed by its onAnimate as the viewer would from a rebuild.
function viewerPoses(root) {
  resetAnimationUserData(root);
  const pose = atDisplayFrames((time) => root.userData.onAnimate(time));
  return (time) => {
    pose(time);
    root.updateMatrixWorld(true);
  };
}

test('the channel clips and the single-clip bake read back as the viewer poses the figure, at the sample times', async (t) => {
  quiet(t);
  const cases = [
    { clip: 'FullAction', options: {}, fps: 10 },
    { clip: 'Animation', options: { multiAnimation: false, windowsCompat: true }, fps: 10 },
  ];
  for (const { clip, options, fps } of cases) {
    const config = withEntrance(presetDocument('cyber'), { type: 'rise', duration: 0.7 });
    const root = new ArcanixAssembler().assemble(config);
    const bytes = new Uint8Array(await new AnimationExporter(new GLTFExporter()).exportGLB(root, { duration: 2, fps, ...options }));
    const gltf = await loadGlb(bytes);
    const play = await clipPlayer(gltf, clip);
    const animated = new Set(gltf.animations.find((a) => a.name === clip).tracks.map((track) => track.name.split('.')[0]));
    const pose = viewerPoses(root);
    let compared = 0;
    // Rotations and orbits advance by the step since the previous call: the viewer is posed
    // at every display frame and at every sample.
    for (let k = 1; k <= 2 * fps; k += 1) {
      const time = k / fps;
      pose(time);
      if (k % 3 !== 1) continue;
      play(time);
      for (const name of animated) {
        const read = gltf.scene.getObjectByName(name);
        const live = root.getObjectByName(name);
        // Ribbons leave the root with the export; they move as their lines (see the celestial
        // planets under the ribbon profiles).
        if (read && !live && options.windowsCompat && read.isMesh && !read.geometry.getAttribute('uv')) continue;
        assert.ok(read && live, name);
        assert.ok(read.position.distanceTo(live.position) < 1e-4, `${clip} ${name} position at ${time}: ${read.position.toArray()} vs ${live.position.toArray()} ${live.userData.layerId}`);
        assert.ok(Math.abs(Math.abs(read.quaternion.dot(live.quaternion)) - 1) < 1e-5, `${clip} ${name} rotation at ${time}`);
        assert.ok(read.scale.distanceTo(live.scale) < 1e-4, `${clip} ${name} scale at ${time}`);
        compared += 1;
      }
    }
    assert.ok(compared > 20, `${clip}: ${compared} comparisons`);
  }
});
