import test from 'node:test';
import assert from 'node:assert/strict';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import validator from 'gltf-validator';
import { MaterialModifier } from '../../web/model-export/material-modifier.js';
import { applyWindowsCompatibility } from '../../web/model-export/ribbons.js';
import { assemble, band, circle, doc, layer, mask } from '../assembler/fixtures.js';

// GLTFExporter reads its binary output through a FileReader, which Node lacks.
if (typeof globalThis.FileReader === 'undefined') {
  globalThis.FileReader = class {
    readAsArrayBuffer(blob) {
      blob.arrayBuffer().then((buffer) => {
        this.result = buffer;
        this.onloadend?.();
      });
    }
    readAsDataURL(blob) {
      blob.arrayBuffer().then((buffer) => {
        this.result = `data:${blob.type || 'application/octet-stream'};base64,${Buffer.from(buffer).toString('base64')}`;
        this.onloadend?.();
      });
    }
  };
}

function writeGlb(root) {
  return new Promise((resolve, reject) => {
    new GLTFExporter().parse(root, (output) => resolve(new Uint8Array(output)), reject, { binary: true, trs: true, embedImages: true });
  });
}

function gltfJson(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const length = view.getUint32(12, true);
  return JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + length)));
}

async function assertValid(bytes) {
  const report = await validator.validateBytes(bytes);
  assert.equal(report.issues.numErrors, 0, JSON.stringify(report.issues.messages.filter((m) => m.severity === 0)));
}

const figure = () =>
  doc([
    circle(
      [
        mask({ id: 'mask' }),
        band({ id: 'masked', maskEnabled: true, maskMode: 'include' }),
        band({ id: 'dashed' }, { dashed: true }),
        layer('Shape', 'Hexagram', { radius: 0.8, vertices: 3 }, { id: 'star' }),
        layer('Effect', 'Particles', { radius: 1, count: 20, size: 0.02 }, { id: 'dots' }),
      ],
      { id: 'c', circleBackground: { enabled: true, color: '#3050a0', opacity: 1 } },
    ),
  ]);

test('a prepared figure is a valid GLB of standard materials and lines, without the mask disc or the drop target', async () => {
  const { root } = assemble(figure());
  await new MaterialModifier().prepareForExport(root);
  const bytes = await writeGlb(root);
  await assertValid(bytes);

  const json = gltfJson(bytes);
  const extras = json.nodes.map((node) => node.extras || {});
  assert.ok(!extras.some((e) => e.layerId === 'mask'));
  assert.ok(!extras.some((e) => e.isDropTarget));
  assert.ok(extras.some((e) => e.layerId === 'masked'), 'the masked layer is written whole');
  assert.ok(extras.some((e) => e.isCircleBackground));
  const background = json.nodes.find((n) => n.extras?.isCircleBackground);
  const backgroundMaterial = json.materials[json.meshes[background.mesh].primitives[0].material];
  assert.notEqual(backgroundMaterial.alphaMode, 'BLEND', 'the opaque background is solid');
  assert.equal(json.materials.filter((m) => m.name === 'EffectMaterial').length >= 20, true, 'one material per particle');
  // Dashes are written as line-segment lists (mode 1), solid outlines as line strips (mode 3).
  const modes = json.meshes.flatMap((m) => m.primitives.map((p) => p.mode ?? 4));
  assert.ok(modes.includes(1));
  assert.ok(modes.includes(3));
});

test('with ribbons the written figure holds triangles only, and the lines come back afterwards', async () => {
  const { root } = assemble(figure());
  let lines = 0;
  root.traverse((n) => {
    lines += n.isLine ? 1 : 0;
  });
  const undo = applyWindowsCompatibility(root);
  await new MaterialModifier().prepareForExport(root);
  const bytes = await writeGlb(root);
  undo();
  await assertValid(bytes);

  const json = gltfJson(bytes);
  const modes = json.meshes.flatMap((m) => m.primitives.map((p) => p.mode ?? 4));
  assert.ok(modes.length > 0);
  assert.ok(modes.every((mode) => mode === 4), `modes ${[...new Set(modes)]}`);
  assert.ok(json.nodes.some((n) => (n.name || '').endsWith('_compat')));
  let back = 0;
  root.traverse((n) => {
    back += n.isLine ? 1 : 0;
  });
  assert.equal(back, lines);
});

test('a line layer with a child layer is written as its ribbon holding the child layer, and both are back after the export', async () => {
  const { AnimationExporter } = await import('../../web/model-export/index.js');
  const child = band({ id: 'child' });
  const star = layer('Shape', 'Pentagram', { radius: 0.5, points: 5, step: 2 }, { id: 'star', children: [child] });
  const { root } = assemble(doc([circle([star], { id: 'c' })]));
  const starObject = root.getObjectsByProperty('type', 'Line').find((n) => n.userData.layerId === 'star');
  const childObject = starObject.children[0];

  const output = await new AnimationExporter(new GLTFExporter()).exportGLB(root, { windowsCompat: true, duration: 1, fps: 4 });
  const bytes = new Uint8Array(output);
  await assertValid(bytes);

  const json = gltfJson(bytes);
  assert.ok(!json.nodes.some((n) => n.extras?.layerId === 'star'));
  const childIndex = json.nodes.findIndex((n) => n.extras?.layerId === 'child');
  assert.ok(childIndex >= 0, 'the child layer is written');
  const ribbon = json.nodes.find((n) => n.children?.includes(childIndex));
  assert.ok(ribbon && ribbon.mesh !== undefined, 'below the ribbon');
  const primitives = json.meshes.flatMap((m) => m.primitives);
  assert.equal(primitives.length, 2, 'the ribbon and the child ring are the meshes');
  assert.ok(primitives.every((p) => (p.mode ?? 4) === 4));
  assert.equal(starObject.parent.userData.layerId, 'c');
  assert.equal(childObject.parent, starObject);
});
