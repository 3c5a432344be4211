// Entrances, replacements and opacities read back with three.js's loader and mixer, against what
// the viewer's onAnimate shows of the same document at the same times.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Box3, Quaternion, Vector3 } from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { EXPORT_PATHS, clipPlayer, loadGlb, presetDocument, writeGlbBy } from './glb-support.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { AnimationExporter } from '../../web/model-export/index.js';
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

// The viewer posed at every sample from 0, as rotations and orbits advance by the step.
function viewerOf(config, fps) {
  const root = new ArcanixAssembler().assemble(config);
  let k = -1;
  return {
    root,
    poseTo(time) {
      for (; k < Math.round(time * fps); ) {
        k += 1;
        root.userData.onAnimate(k / fps);
      }
      root.updateMatrixWorld(true);
    },
  };
}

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
  const viewer = viewerOf(config(), fps);
  const opacity = fadeOf(viewer.root, 'arcanix-1');
  const full = viewerOf(config(), fps);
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

test('the fade-in grows the circle with the entrance easing, as the viewer fades it', async (t) => {
  quiet(t);
  for (const easing of ['easeIn', 'linear', 'easeInOut', 'easeOut']) {
    const config = () => withEntrance(presetDocument('classic'), { type: 'fadeIn', delay: 0.5, duration: 2, easing });
    await compareFade(config, ['FadeIn_Action'], 3, 8, [0.75, 1, 1.5, 2, 2.25, 2.75]);
  }
});

// The share of a drawn-on circle's triangles that the file shows, against the share the viewer
// draws.
function shownTriangles(scene) {
  let shown = 0;
  const scale = new Vector3();
  scene.traverse((node) => {
    if (!node.isMesh) return;
    node.getWorldScale(scale);
    if (scale.x > 0.01) shown += node.geometry.index ? node.geometry.index.count : node.geometry.getAttribute('position').count;
  });
  return shown;
}

test('draw-on pieces appear with the entrance easing, as the viewer draws the ring', async (t) => {
  quiet(t);
  for (const easing of ['easeOut', 'easeIn', 'easeInOut']) {
    const config = () => doc([circle([band({ id: 'ring' })], { id: 'c', containerAnimation: { type: 'drawOn', delay: 0.5, duration: 2, easing } })]);
    const gltf = await exported(config(), 3, 24);
    const play = await clipPlayer(gltf, 'DrawOn_Action');
    const viewer = viewerOf(config(), 24);
    const ring = layerNode(viewer.root, 'ring');
    const count = ring.geometry.index.count;
    const pairs = [];
    for (const time of [0.75, 1, 1.25, 1.5, 1.75, 2, 2.25]) {
      viewer.poseTo(time);
      play(time);
      pairs.push([time, shownTriangles(gltf.scene), Math.min(count, ring.geometry.drawRange.count) / count]);
    }
    // Played to its end last: a clip played once holds its last pose from then on.
    play(2.75);
    const whole = shownTriangles(gltf.scene);
    for (const [time, triangles, drawn] of pairs) {
      const shown = triangles / whole;
      assert.ok(Math.abs(shown - drawn) <= 1 / 16 + 1e-6, `${easing} t=${time}: file ${shown}, viewer ${drawn}`);
    }
  }
});
