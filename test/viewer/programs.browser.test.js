// Shader programs in the real page: a rebuild releases every material of the old scene graph,
// yet the programs the figure is drawn with stay compiled.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../../web/model/index.js';

const openEditor = useEditorPage({ before, after });

const PRESETS = Object.entries(BUILTIN_PRESETS).map(([key, preset]) => [
  key,
  JSON.stringify(normalizeConfigArcanixs(structuredClone(preset))),
]);

test('the programs compiled at start draw every built-in preset, outline included, across rebuilds', async () => {
  const page = await openEditor({ viewport: { width: 480, height: 320 } });
  const seen = await page.evaluate(async (presets) => {
    const { viewer, state, rebuild } = window.__lumivex;
    const ids = () =>
      viewer.renderer.info.programs
        .map((program) => program.id)
        .sort((a, b) => a - b)
        .join(',');
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    await frame();
    const start = ids();
    const changed = [];
    let outlined = 0;
    // Twice round, so every preset is also rebuilt after another preset released its graph.
    for (const round of [1, 2]) {
      for (const [key, json] of presets) {
        state.config = JSON.parse(json);
        state._selectedLayerId = state.config.layers[0]?.children?.[0]?.id ?? null;
        rebuild();
        await frame();
        if (viewer.highlight?.visible) outlined += 1;
        if (ids() !== start) changed.push(`${key} (round ${round}): ${ids()}`);
        rebuild(); // the same document again, as a slider step does
        viewer.renderer.render(viewer.scene, viewer.camera);
        if (ids() !== start) changed.push(`${key} rebuilt (round ${round}): ${ids()}`);
      }
    }
    return { start, changed, outlined };
  }, PRESETS);
  assert.ok(seen.start.length > 0);
  assert.ok(seen.outlined > 0, 'an outline was drawn');
  assert.deepEqual(seen.changed, [], `programs at start: ${seen.start}`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
