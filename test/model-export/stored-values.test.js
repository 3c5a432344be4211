// Opacities and dash lengths written as text, as an imported file may hold them, are written to
// the model file as their numbers: the alpha the viewer draws, the dashes the viewer shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EXPORT_PATHS, glbJson, glbProblems, writeGlbBy } from './glb-support.js';
import { circle, doc, layer } from '../assembler/fixtures.js';

const figure = (spell) =>
  doc([
    circle(
      [
        layer('Ring', 'Band', { innerRadius: 0.6, outerRadius: 0.8, opacity: spell(0.4) }, { id: 'band' }),
        layer('Shape', 'Polygon', { radius: 0.7, sides: 6, fillOpacity: spell(0.3) }, { id: 'polygon' }),
        layer('Effect', 'Aura', { radius: 0.95, opacity: spell(0.28) }, { id: 'aura' }),
        layer('Effect', 'LightPillar', { height: 2, width: 0.3, opacity: spell(0.7), glowLayers: 1 }, { id: 'pillar' }),
        layer('Effect', 'BurstRays', { count: 3, length: 1, width: 0.1, opacity: spell(0.6) }, { id: 'rays' }),
        layer('Ring', 'Band', { innerRadius: 0.4, outerRadius: 0.5, dashed: true, dashSize: spell(0.2), gapSize: spell(0.07) }, { id: 'dashed-band' }),
        layer('Shape', 'Hexagram', { radius: 0.9, dashed: true, dashSize: spell(0.25), gapSize: spell(0.08) }, { id: 'hexagram' }),
        layer('Shape', 'Spirograph', { R: 0.8, r: 0.2, d: 0.4, resolution: 60, dashed: true, dashSize: spell(0.3), gapSize: spell(0.1) }, { id: 'spirograph' }),
      ],
      { id: 'circle', opacity: 0.5 },
    ),
  ]);

// Per layer, the alpha of every material its own nodes draw with, in file order.
function alphasByLayer(json) {
  const result = {};
  const walk = (index, into) => {
    const node = json.nodes[index];
    const own = node.extras?.layerId;
    const list = own !== undefined ? (result[own] = []) : into;
    for (const primitive of node.mesh !== undefined ? json.meshes[node.mesh].primitives : []) {
      list?.push(json.materials[primitive.material].pbrMetallicRoughness.baseColorFactor[3]);
    }
    for (const child of node.children ?? []) walk(child, list);
  };
  for (const root of json.scenes[json.scene ?? 0].nodes) walk(root, null);
  return result;
}

// What a reader gets from the file, node names (which carry uuids) left out.
function contentOf(json) {
  return {
    materials: json.materials,
    accessors: json.accessors.map(({ count, type, min, max }) => ({ count, type, min, max })),
    alphas: alphasByLayer(json),
  };
}

test('opacities and dash lengths written as text give the file the numbers give, on every export path', async (t) => {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
  for (const path of EXPORT_PATHS) {
    const bytes = await writeGlbBy(path, figure(String));
    assert.deepEqual(await glbProblems(bytes), [], path);
    const fromText = contentOf(glbJson(bytes));
    assert.deepEqual(fromText, contentOf(glbJson(await writeGlbBy(path, figure((v) => v)))), path);
    // The circle's opacity of 0.5 scales each of them.
    assert.deepEqual(fromText.alphas.band, [0.2], path);
    assert.ok(fromText.alphas.polygon.includes(0.15), path);
    assert.deepEqual(fromText.alphas.aura, [0.14], path);
    assert.deepEqual(fromText.alphas.rays, [0.3, 0.3, 0.3], path);
  }
});
