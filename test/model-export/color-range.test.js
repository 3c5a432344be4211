import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Color, Group, Line, LineBasicMaterial, Mesh, MeshStandardMaterial } from 'three';
import { fitColorsToGltfRange } from '../../web/model-export/color-range.js';

test('colours above 1 are brought into the glTF range; an emission keeps its brightness in its strength', () => {
  const glow = new MeshStandardMaterial({ color: 0x000000, emissive: new Color(0.5, 1.2, 1.5), emissiveIntensity: 2 });
  const shared = new Mesh(undefined, glow);
  const twin = new Mesh(undefined, glow);
  const line = new Line(undefined, new LineBasicMaterial({ color: new Color(1.5, 0.3, 1) }));
  const plain = new Mesh(undefined, new MeshStandardMaterial({ emissive: new Color(0.2, 0.4, 0.6), emissiveIntensity: 2 }));
  const root = new Group();
  root.add(shared, twin, line, plain);
  fitColorsToGltfRange(root);
  const close = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 1e-9);
  assert.ok(close(glow.emissive.toArray(), [0.5 / 1.5, 1.2 / 1.5, 1]));
  assert.ok(Math.abs(glow.emissiveIntensity - 3) < 1e-9, 'a shared material is fitted once');
  assert.ok(close(line.material.color.toArray(), [1, 0.3, 1]));
  assert.ok(close(plain.material.emissive.toArray(), [0.2, 0.4, 0.6]));
  assert.equal(plain.material.emissiveIntensity, 2);
});

test('a black emission is written at the plain strength, whatever strength it had', () => {
  const dark = [0, 2, 0.5].map((emissiveIntensity) => new MeshStandardMaterial({ color: 0x204080, emissive: 0x000000, emissiveIntensity }));
  const root = new Group();
  root.add(...dark.map((material) => new Mesh(undefined, material)));
  fitColorsToGltfRange(root);
  for (const material of dark) {
    assert.equal(material.emissive.getHex(), 0x000000);
    assert.equal(material.emissiveIntensity, 1);
    assert.equal(material.color.getHex(), 0x204080);
  }
});

test('an opacity above 1 is written as 1: a figure run backwards fades an expand-and-fade layer in above its own opacity', async (t) => {
  t.mock.method(console, 'log', () => {});
  t.mock.method(console, 'warn', () => {});
  const { glbProblems, writeGlbBy } = await import('./glb-support.js');
  const { circle, doc, layer } = await import('../assembler/fixtures.js');
  const expanding = layer('Shape', 'Flower', { radius: 0.5 }, { animation: { expandFadeEnabled: true, expandScale: 1.7, expandDuration: 1.9, expandPhase: 0.667 } });
  const bytes = await writeGlbBy('multiAnimationDeep', doc([circle([expanding], { speed: 4.1 })], { speed: -1 }));
  assert.deepEqual(await glbProblems(bytes), []);
  const glow = new MeshStandardMaterial({ opacity: 1.5, transparent: true });
  const root = new Group();
  root.add(new Mesh(undefined, glow));
  fitColorsToGltfRange(root);
  assert.equal(glow.opacity, 1);
});
