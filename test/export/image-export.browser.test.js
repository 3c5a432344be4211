// The PNG exports of the whole page in Chromium: the files offered for download, decoded back
// into pixels, and the capture renderers released after use.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { countLitPixels, useEditorPage } from '../support/browser.js';

const openEditor = useEditorPage({ before, after });

// Runs a state action and answers the downloaded file's name and bytes.
async function download(page, action, settings = {}) {
  const [file] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(
      ([name, values]) => {
        Object.assign(window.__lumivex.state, values);
        return window.__lumivex.state[name]();
      },
      [action, settings],
    ),
  ]);
  return { name: file.suggestedFilename(), bytes: await readFile(await file.path()) };
}

// Decodes a PNG in the page: its size, its lit and transparent pixels and one corner pixel.
function decodePng(page, bytes) {
  return page.evaluate(async (base64) => {
    const blob = await (await fetch(`data:image/png;base64,${base64}`)).blob();
    const bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const { data } = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    let lit = 0;
    let clear = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 3] > 0 && Math.max(data[i], data[i + 1], data[i + 2]) > 24) lit += 1;
      if (data[i + 3] === 0) clear += 1;
    }
    return { width: bitmap.width, height: bitmap.height, lit, clear, corner: Array.from(data.slice(0, 4)) };
  }, bytes.toString('base64'));
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

test('the top view on a transparent background shows the figure and nothing around it', async () => {
  const page = await openEditor();
  await page.evaluate(() => (window.__lumivex.state.config.name = 'Dense'));
  const file = await download(page, 'exportPNG', { pngResolution: 512 });
  assert.equal(file.name, 'arcanix_Dense_512px_alpha.png');
  assert.deepEqual([...file.bytes.subarray(0, 8)], PNG_SIGNATURE);
  const image = await decodePng(page, file.bytes);
  assert.deepEqual([image.width, image.height], [512, 512]);
  assert.ok(image.lit > 2000, `figure drawn (${image.lit} lit pixels)`);
  assert.ok(image.clear > 512 * 512 * 0.3, 'the background is transparent');
  assert.equal(image.corner[3], 0);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the opaque top view lies on the viewer background colour', async () => {
  const page = await openEditor();
  await page.evaluate(() => (window.__lumivex.state.config.name = 'Dense'));
  const file = await download(page, 'exportPNG', { pngResolution: 512, pngTransparentBackground: false, pngVisibilityBoost: 'strong' });
  assert.equal(file.name, 'arcanix_Dense_512px_opaque.png');
  const image = await decodePng(page, file.bytes);
  assert.deepEqual(image.corner, [0x08, 0x08, 0x0f, 255]);
  assert.equal(image.clear, 0);
  assert.ok(image.lit > 2000);
  await page.context().close();
});

test('side view and texture are offered under their names at the chosen size', async () => {
  const page = await openEditor();
  const name = await page.evaluate(() => window.__lumivex.state.config.name);
  const cases = [
    ['exportPNGSideView', { pngResolution: 512 }, `arcanix_${name}_side_512px_alpha.png`, 512],
    ['exportTexture', { pngResolution: 512, pngTransparentBackground: false }, `arcanix_${name}_texture_512px_opaque.png`, 512],
    ['exportPNG', { pngResolution: 2048, pngTransparentBackground: true }, `arcanix_${name}_2048px_alpha.png`, 2048],
  ];
  for (const [action, settings, fileName, edge] of cases) {
    const file = await download(page, action, settings);
    assert.equal(file.name, fileName);
    const image = await decodePng(page, file.bytes);
    assert.deepEqual([image.width, image.height], [edge, edge], fileName);
    assert.ok(image.lit > 500, `${fileName} shows the figure`);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the texture shows a fading-in circle at its start, the top view after its entrance', async () => {
  const page = await openEditor();
  await page.evaluate(() => {
    const { state, rebuild } = window.__lumivex;
    state.config.layers[0].containerAnimation = { ...state.config.layers[0].containerAnimation, type: 'fadeIn', duration: 0.3, delay: 0 };
    rebuild();
  });
  await page.waitForFunction(() => window.__lumivex.viewer.totalTime > 1);
  const texture = await decodePng(page, (await download(page, 'exportTexture', { pngResolution: 512 })).bytes);
  const top = await decodePng(page, (await download(page, 'exportPNG', { pngResolution: 512 })).bytes);
  assert.ok(texture.lit < 50, `nothing visible at time 0 (${texture.lit} lit pixels)`);
  assert.ok(top.lit > 2000, `the faded-in figure is visible (${top.lit} lit pixels)`);
  await page.context().close();
});

test('many captures release their renderers: the viewer keeps its context and goes on drawing', async () => {
  const page = await openEditor();
  const warnings = [];
  page.on('console', (msg) => {
    if (/WebGL/i.test(msg.text())) warnings.push(msg.text());
  });
  let downloads = 0;
  page.on('download', () => (downloads += 1));
  // All started within one task, so no collection can tidy up after a capture that leaks.
  await page.evaluate(() => {
    const { state } = window.__lumivex;
    state.pngResolution = 256;
    return Promise.all(Array.from({ length: 24 }, () => state.exportTexture()));
  });
  await page.waitForFunction(() => true);
  await new Promise((done) => setTimeout(done, 500));
  assert.equal(downloads, 24);
  const lost = await page.evaluate(() => window.__lumivex.viewer.renderer.getContext().isContextLost());
  assert.equal(lost, false);
  assert.deepEqual(warnings, []);
  assert.ok((await countLitPixels(page, '#viewer-panel canvas')) > 2000, 'the viewer still draws');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A GPU whose drawing buffers stop at 600 pixels, as a small one does: it gives less than
// asked for without an error.
const SMALL_GPU = `
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
    for (const name of ['drawingBufferWidth', 'drawingBufferHeight']) {
      const { get } = Object.getOwnPropertyDescriptor(proto, name);
      Object.defineProperty(proto, name, { configurable: true, get() { return Math.min(get.call(this), 600); } });
    }
  }`;

test('a size the GPU cannot give saves nothing and says why on the console; a size it can give is saved', async () => {
  const page = await openEditor({ init: SMALL_GPU });
  let downloads = 0;
  page.on('download', () => (downloads += 1));
  await page.evaluate(async () => {
    const { state } = window.__lumivex;
    state.pngResolution = 1024;
    await state.exportPNG();
    await state.exportPNGSideView();
    await state.exportTexture();
  });
  await page.waitForTimeout(300);
  assert.equal(downloads, 0, 'no smaller image under a 1024px name');
  assert.equal(page.errors.length, 3);
  for (const line of page.errors) assert.match(line, /^\[ImageExport\] capture failed: .*cannot draw a 1024 by 1024 pixel image/);
  page.errors.length = 0;

  const file = await download(page, 'exportPNG', { pngResolution: 512 });
  assert.equal(file.name, `arcanix_${await page.evaluate(() => window.__lumivex.state.config.name)}_512px_alpha.png`);
  const image = await decodePng(page, file.bytes);
  assert.deepEqual([image.width, image.height], [512, 512]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('after a failed assembly the export buttons do nothing', async () => {
  const page = await openEditor();
  let downloads = 0;
  page.on('download', () => (downloads += 1));
  await page.evaluate(async () => {
    const { state, viewer } = window.__lumivex;
    viewer.currentCircle = null;
    await state.exportPNG();
    await state.exportPNGSideView();
    await state.exportTexture();
  });
  await page.waitForTimeout(300);
  assert.equal(downloads, 0);
  await page.context().close();
});
