import test from 'node:test';
import assert from 'node:assert/strict';
import {
  applyVisibilityBoostPresetToState,
  buildCaptureOptions,
  captureLibraryThumbnail,
  exportPNG,
  exportPNGSideView,
  exportTexture,
  getVisibilityBoostOptions,
  setImageExportDependencies,
} from '../../web/export/image-export.js';
import { getPngBackgroundSuffix } from '../../web/export/capture.js';

// A recording stand-in for the capture contexts: each capture answers a data URL naming
// the view and the time it was posed at.
function fakeDependencies(stateOverrides = {}, { failCapture = false } = {}) {
  const log = { contexts: [], saves: [], disposed: 0 };
  const makeContext = (view) => (config, edge, options) => {
    const record = { view, config, edge, options, times: [], encoded: [] };
    log.contexts.push(record);
    return {
      render(time) {
        if (failCapture) throw new Error('no WebGL');
        record.times.push(time);
      },
      capture(time) {
        if (failCapture) throw new Error('no WebGL');
        record.times.push(time);
        record.encoded.push(time);
        return `data:image/png;base64,${btoa(`${view}@${time}`)}`;
      },
      dispose() {
        log.disposed += 1;
      },
    };
  };
  const state = {
    language: 'en',
    config: { name: 'Dense', layers: [] },
    pngResolution: 1024,
    pngTransparentBackground: true,
    pngVisibilityBoost: 'weak',
    pngBoostOpacityScale: 1.35,
    pngBoostMinOpacity: 0.3,
    pngBoostAdditiveCap: 0.8,
    ...stateOverrides,
  };
  const viewerRenderer = { id: 'viewer renderer' };
  const deps = {
    state,
    getCurrentCircle: () => ({ isGroup: true }),
    getTotalTime: () => 10,
    renderer: viewerRenderer,
    t: (key) => `<${key}>`,
    saveFile: async (data, name, filters) => log.saves.push({ text: new TextDecoder().decode(data), name, filters }),
    dataURLtoBytes: (url) => new TextEncoder().encode(atob(url.split(',')[1])),
    getViewerBackgroundColorHex: () => 0x08080f,
    createOffscreenCaptureContext: makeContext('top'),
    createSideViewCaptureContext: makeContext('side'),
    getPngBackgroundSuffix,
  };
  setImageExportDependencies(deps);
  return { log, deps, state, viewerRenderer };
}

const PNG_FILTERS = [{ name: 'PNG', extensions: ['png'] }];

test('each export names its file and keeps the image of its time', async () => {
  const cases = [
    [exportPNG, {}, 'arcanix_Dense_1024px_alpha.png', 'top', [0, 10]],
    [exportPNG, { pngTransparentBackground: false }, 'arcanix_Dense_1024px_opaque.png', 'top', [0, 10]],
    [exportPNG, { pngTransparentBackground: 'yes' }, 'arcanix_Dense_1024px_opaque.png', 'top', [0, 10]],
    [exportPNG, { pngResolution: 0 }, 'arcanix_Dense_1024px_alpha.png', 'top', [0, 10]],
    [exportPNG, { pngResolution: 4096 }, 'arcanix_Dense_4096px_alpha.png', 'top', [0, 10]],
    [exportPNGSideView, { pngResolution: 512 }, 'arcanix_Dense_side_512px_alpha.png', 'side', [0, 10]],
    [exportTexture, { pngTransparentBackground: false }, 'arcanix_Dense_texture_1024px_opaque.png', 'top', [0]],
  ];
  for (const [action, overrides, name, view, times] of cases) {
    const { log, state } = fakeDependencies(overrides);
    await action();
    assert.equal(log.saves.length, 1, name);
    assert.deepEqual(log.saves[0], { text: `${view}@${times.at(-1)}`, name, filters: PNG_FILTERS });
    assert.equal(log.contexts.length, 1);
    assert.deepEqual(log.contexts[0].times, times);
    assert.deepEqual(log.contexts[0].encoded, [times.at(-1)], 'only the kept image is encoded');
    assert.equal(log.contexts[0].config, state.config);
    assert.equal(log.contexts[0].edge, state.pngResolution || 1024);
    assert.equal(log.disposed, 1, 'the context is released');
  }
});

test('the capture options carry the state, the viewer background and renderer', async () => {
  const { log, viewerRenderer } = fakeDependencies({ pngVisibilityBoost: '' });
  await exportPNG();
  assert.deepEqual(log.contexts[0].options, {
    backgroundColor: 0x08080f,
    customBoostSettings: { opacityScale: 1.35, minOpacity: 0.3, additiveOpacityCap: 0.8 },
    sourceRenderer: viewerRenderer,
    transparent: true,
    visibilityBoost: 'none',
  });
  assert.equal(buildCaptureOptions({ backgroundColor: 1 }).backgroundColor, 1, 'overrides win');
});

test('without a scene graph the exports do nothing', async () => {
  for (const action of [exportPNG, exportPNGSideView, exportTexture]) {
    const { log, deps } = fakeDependencies();
    deps.getCurrentCircle = () => null;
    await action();
    assert.deepEqual([log.contexts.length, log.saves.length], [0, 0]);
  }
});

test('a failing capture is logged, releases its context and saves nothing', async (t) => {
  const errors = [];
  t.mock.method(console, 'error', (...args) => errors.push(args));
  const { log } = fakeDependencies({}, { failCapture: true });
  await exportPNG();
  assert.equal(log.saves.length, 0);
  assert.equal(log.disposed, 1);
  assert.equal(errors.length, 1);
});

test('the thumbnail is a 128-pixel opaque capture at the current time, also without a scene graph', () => {
  const { log, deps } = fakeDependencies();
  deps.getCurrentCircle = () => null;
  const url = captureLibraryThumbnail();
  assert.equal(atob(url.split(',')[1]), 'top@10');
  assert.equal(log.contexts[0].edge, 128);
  assert.equal(log.contexts[0].options.transparent, false);
  assert.deepEqual(log.contexts[0].times, [0, 10]);
  assert.deepEqual(log.contexts[0].encoded, [10]);
  assert.equal(log.disposed, 1);
});

test('a document name that is neither text nor a number counts as empty in the image file names; a number is kept', async () => {
  const cases = [
    [exportPNG, 'arcanix_{}_1024px_alpha.png'],
    [exportPNGSideView, 'arcanix_{}_side_1024px_alpha.png'],
    [exportTexture, 'arcanix_{}_texture_1024px_alpha.png'],
  ];
  for (const [name, shown] of [[undefined, ''], [null, ''], [false, ''], [3, '3'], [2026, '2026']]) {
    for (const [action, expected] of cases) {
      const { log } = fakeDependencies({ config: { name, layers: [] } });
      await action();
      assert.equal(log.saves[0].name, expected.replace('{}', shown), String(name));
    }
  }
});

test('the boost options map labels to presets in order', () => {
  fakeDependencies();
  assert.deepEqual(Object.entries(getVisibilityBoostOptions()), [
    ['<visibilityBoostNone>', 'none'],
    ['<visibilityBoostWeak>', 'weak'],
    ['<visibilityBoostMedium>', 'medium'],
    ['<visibilityBoostStrong>', 'strong'],
    ['<visibilityBoostCustom>', 'custom'],
  ]);
});

test('choosing a preset copies its values into the state; custom keeps them', () => {
  const { state } = fakeDependencies();
  const read = () => [state.pngBoostOpacityScale, state.pngBoostMinOpacity, state.pngBoostAdditiveCap];
  applyVisibilityBoostPresetToState('none');
  assert.deepEqual(read(), [1, 0, 1]);
  applyVisibilityBoostPresetToState('strong');
  assert.deepEqual(read(), [1.48, 0.4, 0.84]);
  applyVisibilityBoostPresetToState('custom');
  assert.deepEqual(read(), [1.48, 0.4, 0.84]);
});
