import test from 'node:test';
import assert from 'node:assert/strict';
import { ArcanixAssembler, MAX_LAYER_DEPTH } from '../../web/assembler/index.js';
import { disposeObjectTree } from '../../web/viewer/dispose.js';
import { exportStaticGlb } from '../../web/model-export/index.js';
import '../model-export/glb-support.js';
import { chainLevel, nestedChain } from '../support/nested-chain.js';
import { band, circle, doc, layerObjects, mask } from './fixtures.js';

// A chain of `depth` circles beside a ring in one circle (so the chain's last level lies at
// depth + 1), every level turning so the chain has animations to run.
function chainBesideRing(depth) {
  const chain = nestedChain(depth, (level) => ({ id: `c${level}`, type: 'Group', style: 'Container', animation: { rotateSpeed: 0.1 } }));
  return { chain, config: doc([circle([band({ id: 'ring' }), chain], { id: 'top' })]) };
}

function assembleQuietly(t, config) {
  const errors = t.mock.method(console, 'error', () => {});
  const root = new ArcanixAssembler().assemble(config);
  const lines = errors.mock.calls.map((call) => call.arguments);
  errors.mock.restore();
  return { root, lines };
}

// How many layer objects deep the first copy of each level goes below the root.
function builtDepth(root) {
  let depth = 0;
  for (let object = root.children[0]; object; object = object.children.find((child) => child._isLayerRoot && child.userData.layerId?.startsWith('c'))) {
    depth += 1;
  }
  return depth;
}

test('a document deeper than a figure is built to draws every level above the limit and skips the rest with one line', (t) => {
  for (const depth of [MAX_LAYER_DEPTH + 1, 6000, 60000]) {
    const { root, lines } = assembleQuietly(t, chainBesideRing(depth).config);
    assert.equal(layerObjects(root, 'ring').length, 1, `${depth}: the ring beside the chain is built`);
    // The circle is the first level, the chain's first circle the second.
    assert.equal(builtDepth(root), MAX_LAYER_DEPTH, `${depth}`);
    assert.equal(layerObjects(root, `c${MAX_LAYER_DEPTH - 1}`).length, 1);
    assert.equal(layerObjects(root, `c${MAX_LAYER_DEPTH}`).length, 0);
    assert.equal(lines.length, 1, `${depth}: one line for the skipped subtree`);
    assert.equal(lines[0][0], `[ArcanixAssembler] Error creating layer c${MAX_LAYER_DEPTH}:`);
    assert.match(String(lines[0][1]), new RegExp(`${MAX_LAYER_DEPTH + 1} levels deep, below the ${MAX_LAYER_DEPTH} levels`));

    // The scene graph takes three.js's own walks and the release.
    root.updateMatrixWorld(true);
    root.userData.onAnimate(0);
    root.userData.onAnimate(1.5);
    let objects = 0;
    root.traverse(() => {
      objects += 1;
    });
    assert.ok(objects > MAX_LAYER_DEPTH);
    disposeObjectTree(root);
  }
});

test('a document exactly as deep as the limit is built whole without a word', (t) => {
  const { root, lines } = assembleQuietly(t, chainBesideRing(MAX_LAYER_DEPTH - 1).config);
  assert.deepEqual(lines, []);
  assert.equal(builtDepth(root), MAX_LAYER_DEPTH);
  assert.equal(layerObjects(root, `c${MAX_LAYER_DEPTH - 1}`).length, 1);
});

test('the figure at the limit goes through the GLB exporter', async (t) => {
  const { root } = assembleQuietly(t, chainBesideRing(6000).config);
  const output = await exportStaticGlb(root);
  assert.equal(new TextDecoder().decode(new Uint8Array(output, 0, 4)), 'glTF');
});

test('the assembly\'s own walks reach past the limit without recursing: masks anywhere, repeats and backgrounds down to the limit', (t) => {
  // A masking circle at the bottom of 60,000 levels turns masking on for the whole figure.
  const deepMask = chainBesideRing(60000);
  chainLevel(deepMask.chain, 60000).children = [mask({ id: 'deep-mask' })];
  const masked = band({ id: 'masked', maskEnabled: true, maskMode: 'include' });
  deepMask.config.layers.push(circle([masked]));
  const { root } = assembleQuietly(t, deepMask.config);
  const material = layerObjects(root, 'masked')[0].material;
  assert.equal(material.stencilWrite, true, 'the masked band is stencil-tested');

  // A repeated circle over a 60,000-level chain costs what is built, not what the file holds.
  const repeated = chainBesideRing(60000);
  repeated.config.layers[0].repeat = { count: 3, radius: 1 };
  const copies = assembleQuietly(t, repeated.config);
  assert.equal(layerObjects(copies.root, 'ring').length, 3);
  assert.equal(copies.lines.length, 3, 'one line for each copy\'s skipped subtree');

  // A background reads the radii down to the limit only.
  const sized = chainBesideRing(60000);
  chainLevel(sized.chain, MAX_LAYER_DEPTH - 2).params = { radius: 4 };
  chainLevel(sized.chain, 50000).params = { radius: 9 };
  sized.config.layers[0].circleBackground = { enabled: true, color: '#000000', opacity: 0.5 };
  const background = assembleQuietly(t, sized.config).root.children[0].children.at(-1);
  assert.equal(background.userData.isCircleBackground, true);
  assert.equal(background.geometry.parameters.radius, 4.05);
});
