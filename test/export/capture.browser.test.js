// Offscreen capture contexts in Chromium: image size, framing, boost, colour settings and the
// release of everything a context made.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from '../support/browser.js';

let server;
let browser;
let page;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  // A screen of pixel ratio 2: captures must still have exactly the requested pixels.
  const context = await browser.newContext({ deviceScaleFactor: 2 });
  page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (err) => page.errors.push(String(err)));
  await page.goto(`${server.url}/test-pages/capture.html`);
  await page.waitForFunction(() => window.captureReady);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test('a capture has the requested edge on any screen and shows the figure', async () => {
  const seen = await page.evaluate(async () => {
    const config = window.model.normalizeConfigArcanixs(window.model.createBlankConfig('en'));
    const results = [];
    for (const make of ['createOffscreenCaptureContext', 'createSideViewCaptureContext']) {
      const context = window.capture[make](config, 300, { transparent: true });
      const url = context.capture(0);
      context.dispose();
      const bitmap = await createImageBitmap(await (await fetch(url)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = canvas.getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      const { data } = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
      let lit = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && Math.max(data[i], data[i + 1], data[i + 2]) > 24) lit += 1;
      results.push({ prefix: url.slice(0, 22), width: bitmap.width, height: bitmap.height, lit: lit > 500 });
    }
    return results;
  });
  for (const result of seen) assert.deepEqual(result, { prefix: 'data:image/png;base64,', width: 300, height: 300, lit: true });
  assert.deepEqual(page.errors, []);
});

test('dispose loses the context and releases every geometry and material of the figure', async () => {
  const seen = await page.evaluate(() => {
    const config = window.model.normalizeConfigArcanixs(JSON.parse(JSON.stringify(window.model.BUILTIN_PRESETS.runic)));
    const context = window.capture.createOffscreenCaptureContext(config, 128, {});
    context.capture(0);
    const pending = new Set();
    context.circle.traverse((object) => {
      if (!object.isMesh) return;
      for (const item of [object.geometry, ...[object.material].flat()]) {
        pending.add(item);
        item.addEventListener('dispose', () => pending.delete(item));
      }
    });
    const before = pending.size;
    const gl = context.renderer.getContext();
    context.dispose();
    return { before, left: pending.size, lost: gl.isContextLost(), inScene: context.scene.children.includes(context.circle) };
  });
  assert.ok(seen.before > 10, `the preset has meshes (${seen.before})`);
  assert.deepEqual({ left: seen.left, lost: seen.lost, inScene: seen.inScene }, { left: 0, lost: true, inScene: false });
});

test('the top view frames the figure with a margin, never tighter than the drop target', async () => {
  const seen = await page.evaluate(() => {
    const blank = window.model.normalizeConfigArcanixs(window.model.createBlankConfig('en'));
    const wide = JSON.parse(JSON.stringify(blank));
    wide.layers[0].positionX = 4;
    const frame = (config) => {
      const context = window.capture.createOffscreenCaptureContext(config, 64, {});
      const { left, right, top, bottom, position, up } = context.camera;
      const box = new window.THREE.Box3().setFromObject(context.circle);
      context.dispose();
      return { left, right, top, bottom, position: position.toArray(), up: up.toArray(), boxMaxX: box.max.x, boxMinX: box.min.x };
    };
    return { blank: frame(blank), wide: frame(wide) };
  });
  const { blank, wide } = seen;
  assert.ok(blank.right >= 1.15 * 1.5 - 1e-9);
  assert.deepEqual([blank.left, blank.top, blank.bottom], [-blank.right, blank.right, -blank.right]);
  assert.deepEqual(blank.position, [0, 10, 0]);
  assert.deepEqual(blank.up, [0, 1, 0]);
  const expected = 1.15 * Math.max(Math.abs(wide.boxMaxX), Math.abs(wide.boxMinX));
  assert.ok(wide.boxMaxX > 4, 'the moved circle widens the box');
  assert.ok(Math.abs(wide.right - expected) < 1e-6, `${wide.right} vs ${expected}`);
});

test('the side view looks down at 30 degrees from 3.2 times the extent', async () => {
  const seen = await page.evaluate(() => {
    const config = window.model.normalizeConfigArcanixs(window.model.createBlankConfig('en'));
    const context = window.capture.createSideViewCaptureContext(config, 64, {});
    const box = new window.THREE.Box3().setFromObject(context.circle);
    const { fov, aspect, near, far, position } = context.camera;
    const direction = new window.THREE.Vector3();
    context.camera.getWorldDirection(direction);
    context.dispose();
    return { fov, aspect, near, far, position: position.toArray(), direction: direction.toArray(), box: [box.min.toArray(), box.max.toArray()] };
  });
  const [min, max] = seen.box;
  const ext = (i) => Math.max(Math.abs(min[i]), Math.abs(max[i]));
  const e = 1.15 * Math.max(ext(0), ext(2), ext(1), 1.5);
  const d = 3.2 * e;
  const m = (min[1] + max[1]) / 2;
  assert.deepEqual([seen.fov, seen.aspect, seen.near, seen.far], [45, 1, 0.1, 1000]);
  const expected = [0, m + d * Math.sin(Math.PI / 6), d * Math.cos(Math.PI / 6)];
  seen.position.forEach((v, i) => assert.ok(Math.abs(v - expected[i]) < 1e-6, `position ${i}`));
  assert.ok(Math.abs(seen.direction[1] + 0.5) < 1e-6, 'looking down by 30 degrees');
});

test('the boost raises the figure only on transparent captures, and colour settings follow the source', async () => {
  const seen = await page.evaluate(() => {
    const { THREE } = window;
    const config = window.model.normalizeConfigArcanixs(window.model.createBlankConfig('en'));
    const source = { outputColorSpace: THREE.LinearSRGBColorSpace, toneMapping: THREE.ACESFilmicToneMapping, toneMappingExposure: 1.7 };
    const opacities = (options) => {
      const context = window.capture.createOffscreenCaptureContext(config, 32, { ...options, sourceRenderer: source });
      const values = [];
      context.circle.traverse((o) => o.material && !Array.isArray(o.material) && o.material.blending === THREE.AdditiveBlending && values.push(o.material.opacity));
      const { outputColorSpace, toneMapping, toneMappingExposure } = context.renderer;
      const clearAlpha = context.renderer.getClearAlpha();
      const background = context.scene.background?.getHex() ?? null;
      context.dispose();
      return { values, settings: [outputColorSpace, toneMapping, toneMappingExposure], clearAlpha, background };
    };
    return {
      plain: opacities({ transparent: true }),
      boosted: opacities({ transparent: true, visibilityBoost: 'strong' }),
      opaque: opacities({ transparent: false, visibilityBoost: 'strong', backgroundColor: 0x123456 }),
      expectedSettings: [source.outputColorSpace, source.toneMapping, source.toneMappingExposure],
    };
  });
  const { plain, boosted, opaque } = seen;
  assert.ok(plain.values.length > 0);
  const raised = plain.values.map((v) => Math.min(0.84, Math.max(0.4, v * 1.48)));
  boosted.values.forEach((v, i) => assert.ok(Math.abs(v - raised[i]) < 1e-9));
  assert.notDeepEqual(boosted.values, plain.values);
  assert.deepEqual(opaque.values, plain.values);
  assert.deepEqual(plain.settings, seen.expectedSettings);
  assert.deepEqual([plain.clearAlpha, plain.background], [0, null]);
  assert.deepEqual([opaque.clearAlpha, opaque.background], [1, 0x123456]);
});
