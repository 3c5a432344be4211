import test from 'node:test';
import assert from 'node:assert/strict';
import { libraryPanelWidth, editorPanelWidth, layerPanelHeight } from '../../web/viewer/splitter-bounds.js';

const rect = (left, top, width, height) => ({ left, top, width, height, right: left + width, bottom: top + height });

test('the library width follows the pointer within 180 and 0.4 of the root width', () => {
  const root = rect(0, 0, 1280, 800);
  const cases = [
    [300, 300],
    [300.6, 301],
    [50, 180],
    [-20, 180],
    [900, 512],
  ];
  for (const [x, width] of cases) assert.equal(libraryPanelWidth(x, root), width, `x=${x}`);
  assert.equal(libraryPanelWidth(310, rect(100, 0, 1000, 800)), 210, 'measured from the root left edge');
});

test('a narrow root gives the library 180 wherever the pointer goes', () => {
  for (const x of [0, 100, 250, 400]) assert.equal(libraryPanelWidth(x, rect(0, 0, 400, 600)), 180);
});

test('the editor width is the distance to the root right edge within 280 and max(320, width - 240)', () => {
  const root = rect(0, 0, 1280, 800);
  const cases = [
    [1280 - 400, 400],
    [1200, 280],
    [10, 1040],
  ];
  for (const [x, width] of cases) assert.equal(editorPanelWidth(x, root), width, `x=${x}`);
  const narrow = rect(0, 0, 400, 600);
  for (const x of [0, 100, 200, 300, 400]) {
    const width = editorPanelWidth(x, narrow);
    assert.ok(width >= 280 && width <= 320, `x=${x} gave ${width}`);
  }
});

test('the layer panel height stays 80 from both ends of the editor, or 80 in a low editor', () => {
  const editor = rect(0, 36, 320, 700);
  const cases = [
    [36 + 200.4, 200],
    [36 + 10, 80],
    [36 + 690, 620],
  ];
  for (const [y, height] of cases) assert.equal(layerPanelHeight(y, editor), height, `y=${y}`);
  for (const y of [0, 100, 150]) assert.equal(layerPanelHeight(y, rect(0, 0, 320, 150)), 80);
});
