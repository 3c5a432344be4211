import test from 'node:test';
import assert from 'node:assert/strict';
import { resizeViewer } from '../../web/viewer/resize.js';

function fakeViewer(panelRect) {
  const sizes = [];
  const panel = panelRect && { getBoundingClientRect: () => panelRect };
  return {
    sizes,
    window: {
      innerWidth: 1280,
      innerHeight: 800,
      document: { getElementById: (id) => (id === 'viewer-panel' ? panel : null) },
    },
    camera: { aspect: 0, updateProjectionMatrix() {} },
    renderer: {
      size: [300, 150],
      setSize(w, h) {
        sizes.push([w, h]);
        this.size = [w, h];
      },
      getSize(target) {
        return target.set(...this.size);
      },
    },
  };
}

test('the viewer takes the rounded-down size of its panel, at least 1 by 1', () => {
  const cases = [
    [{ width: 740.8, height: 764.2 }, [740, 764]],
    [{ width: 0, height: 0 }, [1, 1]],
    [{ width: 0.5, height: 300 }, [1, 300]],
  ];
  for (const [rect, size] of cases) {
    const viewer = fakeViewer(rect);
    resizeViewer(viewer);
    assert.deepEqual(viewer.sizes, [size]);
    assert.equal(viewer.camera.aspect, size[0] / size[1]);
  }
});

test('without a viewer panel the window size is used', () => {
  const viewer = fakeViewer(null);
  resizeViewer(viewer);
  assert.deepEqual(viewer.sizes, [[1280, 800]]);
  assert.equal(viewer.camera.aspect, 1.6);
});

test('a size the renderer already has is not set again, while the camera still follows it', () => {
  const viewer = fakeViewer({ width: 740.8, height: 764.2 });
  resizeViewer(viewer);
  viewer.camera.aspect = 0;
  resizeViewer(viewer);
  assert.deepEqual(viewer.sizes, [[740, 764]]);
  assert.equal(viewer.camera.aspect, 740 / 764);
});
