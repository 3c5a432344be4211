// The viewer draws opacities and dash lengths written as text, as an imported file may hold
// them, exactly as it draws their numbers: scaled by the circle's opacity, dashed at those lengths.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';
import { circle, doc, layer } from '../assembler/fixtures.js';

const openEditor = useEditorPage({ before, after });

// Layers without animations, so two frames of one figure are the same picture.
const figure = (spell) =>
  doc([
    circle(
      [
        layer('Ring', 'Band', { innerRadius: 0.6, outerRadius: 0.8, opacity: spell(0.4) }, { id: 'band' }),
        layer('Shape', 'Polygon', { radius: 0.5, sides: 6, fillOpacity: spell(0.3) }, { id: 'polygon' }),
        layer('Effect', 'Aura', { radius: 1.1, opacity: spell(0.28) }, { id: 'aura' }),
        layer('Effect', 'BurstRays', { count: 5, length: 1.3, width: 0.2, opacity: spell(0.6) }, { id: 'rays' }),
        layer('Ring', 'Band', { innerRadius: 0.9, outerRadius: 1, dashed: true, dashSize: spell(0.2), gapSize: spell(0.07) }, { id: 'dashed-band' }),
        layer('Shape', 'Hexagram', { radius: 1.2, dashed: true, dashSize: spell(0.25), gapSize: spell(0.08) }, { id: 'hexagram' }),
      ],
      { id: 'circle', opacity: 0.5 },
    ),
  ]);

// The figure as the viewer draws it: the canvas read in a frame after the page's own render,
// as a digest of its pixels, with the count of lit ones.
const drawn = (page, config) =>
  page.evaluate(async (json) => {
    const { state, rebuild } = window.__lumivex;
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    state.config = JSON.parse(json);
    state._selectedLayerId = null;
    rebuild();
    await frame();
    await frame();
    const source = document.querySelector('#viewer-panel canvas');
    const copy = document.createElement('canvas');
    copy.width = source.width;
    copy.height = source.height;
    const context = copy.getContext('2d');
    await new Promise((done) =>
      requestAnimationFrame(() => {
        context.drawImage(source, 0, 0);
        done();
      }),
    );
    const { data } = context.getImageData(0, 0, copy.width, copy.height);
    let hash = 2166136261;
    let lit = 0;
    for (let i = 0; i < data.length; i += 1) hash = Math.imul(hash ^ data[i], 16777619) >>> 0;
    for (let i = 0; i < data.length; i += 4) if (Math.max(data[i], data[i + 1], data[i + 2]) > 24) lit += 1;
    return { hash, lit };
  }, JSON.stringify(config));

test('opacities and dash lengths written as text draw the pixels their numbers draw', async () => {
  const page = await openEditor({ viewport: { width: 480, height: 320 } });
  const fromNumbers = await drawn(page, figure((v) => v));
  const fromText = await drawn(page, figure(String));
  assert.ok(fromNumbers.lit > 1000, `${fromNumbers.lit} lit pixels`);
  assert.deepEqual(fromText, fromNumbers);
  assert.deepEqual(await drawn(page, figure((v) => v)), fromNumbers, 'the same figure draws the same picture');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
