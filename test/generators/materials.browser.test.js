// Generator meshes draw in one pass: every built-in preset looks the same as with three.js's two
// passes for transparent double-sided materials, and each shown mesh costs one draw call instead
// of two. Lines keep their two passes (both passes of a line draw and add up).
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from '../support/browser.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../../web/model/index.js';

const open = useBrowser({ before, after });

// At the start of the entrances and after they have played.
const TIMES = [0.4, 6];

test('every built-in preset draws the same pixels with one-pass meshes, which halve the draw calls of the meshes', async () => {
  const page = await open('/test-pages/single-pass.html');
  await page.waitForFunction(() => window.singlePassReady);
  const rows = [];
  for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
    const config = normalizeConfigArcanixs(structuredClone(preset));
    for (const time of TIMES) {
      const seen = await page.evaluate(([c, t]) => window.comparePasses(c, t), [config, time]);
      rows.push({ key, time, ...seen });
    }
  }
  for (const row of rows) {
    assert.equal(row.singlePassMeshes, row.meshes, `${row.key}: every double-sided mesh is built for one pass`);
    assert.equal(row.differing, 0, `${row.key} at ${row.time} s: ${row.differing} pixels differ`);
    assert.equal(row.twoPassCalls - row.builtCalls, row.shownMeshes, `${row.key}: one draw call saved per mesh`);
  }
  assert.ok(rows.filter((row) => row.time === 6).every((row) => row.lit > 500), 'every preset draws a figure');
  // The densest preset: 412 draw calls fall to 291, its lines still taking two each.
  const densest = rows.reduce((a, b) => (b.twoPassCalls > a.twoPassCalls ? b : a));
  assert.ok(densest.shownMeshes > 100, `${densest.key}: ${densest.shownMeshes} meshes`);
  assert.ok(densest.builtCalls < 0.75 * densest.twoPassCalls, `${densest.key}: ${densest.builtCalls} of ${densest.twoPassCalls} draw calls`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
