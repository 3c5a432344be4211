// Documents as a user edits them, or as a file brings them, written by every profile and by the
// static fallback: each file passes the Khronos validator and animates a property of a node at
// most once a clip.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EXPORT_PATHS, glbProblems, presetDocument, writeGlbBy } from './glb-support.js';
import { band, circle, doc, layer } from '../assembler/fixtures.js';

function withEntrance(config, index, containerAnimation) {
  config.layers[index].containerAnimation = { ...config.layers[index].containerAnimation, ...containerAnimation };
  return config;
}

const DOCUMENTS = {
  'a drawn-on circle nested in a drawn-on circle': () => {
    const config = withEntrance(presetDocument('classic'), 0, { type: 'drawOn', duration: 1 });
    const inner = structuredClone(config.layers[0]);
    inner.id = 'inner';
    inner.radius = 0.8;
    config.layers[0].children.push(inner);
    return config;
  },
  'a pulsing polygon that cannot be cut in a drawn-on circle': () =>
    doc([
      circle([layer('Shape', 'Polygon', { radius: 0.8 }, { id: 'p', animation: { pulseEnabled: true, pulseSpeed: 2, pulseMagnitude: 0.2 } })], {
        containerAnimation: { type: 'drawOn', duration: 1 },
      }),
    ]),
  'a fade-in that ends after the clip': () => withEntrance(presetDocument('celestial'), 0, { type: 'fadeIn', delay: 2, duration: 1 }),
  'speed 2 with a fade-in and a draw-on': () => {
    const config = withEntrance(presetDocument('chrono'), 0, { type: 'fadeIn', delay: 0.5, duration: 1 });
    config.layers.push(withEntrance(presetDocument('cyber'), 0, { type: 'drawOn', duration: 1 }).layers[0]);
    config.layers[1].id = 'drawn';
    return { ...config, speed: 2 };
  },
  'repeated children of a drawn-on ring': () =>
    doc([
      circle(
        [
          band({
            id: 'ring',
            animation: { rotateSpeed: 0.5 },
            children: [band({ id: 'child', repeat: { count: 6, radius: 1.2, rotateToTangent: true } }, { innerRadius: 0.1, outerRadius: 0.2 })],
          }),
        ],
        { containerAnimation: { type: 'drawOn', duration: 1 } },
      ),
    ]),
  'a fade-in that starts after the clip ends': () => withEntrance(presetDocument('classic'), 0, { type: 'fadeIn', delay: 5, duration: 1 }),
  'an eased draw-on longer than the clip around moving objects': () =>
    doc([
      circle(
        [
          layer('Effect', 'RisingOrbs', { count: 6 }, { id: 'orbs' }),
          band({ id: 'ring', animation: { pulseEnabled: true, pulseSpeed: 2, pulseMagnitude: 0.2 }, children: [band({ id: 'child', animation: { orbitSpeed: 1, orbitRadius: 1 } }, { innerRadius: 0.1, outerRadius: 0.2 })] }),
          layer('Shape', 'Pentagram', { radius: 0.8, points: 5, step: 2 }, { id: 's', animation: { rotateSpeed: 1 } }),
        ],
        { containerAnimation: { type: 'drawOn', delay: 0.5, duration: 6, easing: 'easeInOut' } },
      ),
    ]),
  'a dashed ring that turns and orbits, with a child layer': () =>
    doc([circle([band({ id: 'dashed', animation: { rotateSpeed: 0.8, orbitSpeed: 0.2, orbitRadius: 0.5 }, children: [band({ id: 'under' })] }, { dashed: true })])]),
  'opaque circle backgrounds, and a black one around a black ring': () =>
    doc([
      circle([band()], { circleBackground: { enabled: true, color: '#204080', opacity: 1 } }),
      circle([band({ useCustomColor: true, color: '#000000' })], { circleBackground: { enabled: true, color: '#000000', opacity: 1 } }),
    ]),
  'a layer whose radius is a text': () => {
    const config = presetDocument('classic');
    config.layers[0].children[0].params.radius = 'x';
    return config;
  },
};

for (const [name, make] of Object.entries(DOCUMENTS)) {
  test(`${name}: every profile and the static fallback write a valid file`, async (t) => {
    t.mock.method(console, 'log', () => {});
    t.mock.method(console, 'warn', () => {});
    for (const path of EXPORT_PATHS) {
      const problems = await glbProblems(await writeGlbBy(path, make()));
      assert.deepEqual(problems.slice(0, 5), [], `${path}: ${problems.length} problems`);
    }
  });
}
