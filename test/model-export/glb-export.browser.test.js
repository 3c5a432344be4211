// The 3D model export of the whole page in Chromium: the file offered for download by the
// keyboard shortcut, checked as glTF, while the viewer's own scene graph is left alone.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { validateBytes } from 'gltf-validator';
import { countLitPixels, useEditorPage } from '../support/browser.js';
import { glbJson } from './glb-support.js';

const openEditor = useEditorPage({ before, after });

test('Ctrl+Shift+E downloads the figure as an animated GLB and leaves the viewer as it was', async () => {
  const page = await openEditor();
  await page.evaluate(() => {
    const { state, rebuild } = window.__lumivex;
    state.config.name = 'Sigil';
    state.pngDuration = 1;
    state.pngFrameCount = 11;
    rebuild();
    window.__liveRoot = window.__lumivex.viewer.currentCircle;
  });
  await page.locator('canvas').first().click({ position: { x: 5, y: 5 } });
  const [file] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+Shift+E')]);
  assert.equal(file.suggestedFilename(), 'arcanix_Sigil_anim.glb');
  const bytes = new Uint8Array(await readFile(await file.path()));
  const report = await validateBytes(bytes);
  assert.equal(report.issues.numErrors, 0, JSON.stringify(report.issues.messages.slice(0, 3)));
  const json = glbJson(bytes);
  assert.equal(json.animations[0].name, 'Static');
  const full = json.animations.find((a) => a.name === 'FullAction');
  assert.equal(json.accessors[full.samplers[0].input].count, 11);

  const live = await page.evaluate(() => {
    const root = window.__lumivex.viewer.currentCircle;
    let dropTargets = 0;
    let named = 0;
    root.traverse((node) => {
      if (node.userData.isDropTarget) dropTargets += 1;
      if (node.name.startsWith('node_')) named += 1;
    });
    return { same: root === window.__liveRoot, inScene: root.parent === window.__lumivex.viewer.scene, dropTargets, named };
  });
  assert.deepEqual(live, { same: true, inScene: true, dropTargets: 1, named: 0 });
  assert.ok((await countLitPixels(page)) > 1000);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('without a scene graph the export offers no file', async () => {
  const page = await openEditor();
  let downloads = 0;
  page.on('download', () => (downloads += 1));
  await page.evaluate(async () => {
    const { viewer, state } = window.__lumivex;
    viewer.scene.remove(viewer.currentCircle);
    viewer.currentCircle = null;
    await state.exportGLB();
  });
  assert.equal(downloads, 0);
  await page.context().close();
});
