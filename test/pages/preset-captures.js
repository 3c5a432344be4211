// The preset-capture comparison's Chromium side (bench/preset-captures.mjs drives it): every
// built-in preset captured as the image exports do, with the particles' random places drawn from
// a seeded generator so that two builds of the page can be compared pixel for pixel.
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { createSeededRandom } from '../../web/generators/index.js';
import { createOffscreenCaptureContext, createSideViewCaptureContext } from '../../web/export/capture.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../../web/model/index.js';

const platformRandom = Math.random;
let particleBuilds = 0;
const invoke = ArcanixAssembler.prototype._invokeFactory;
ArcanixAssembler.prototype._invokeFactory = function seededParticles(builder, key, params, colour) {
  if (key !== 'Effect_Particles') return invoke.call(this, builder, key, params, colour);
  particleBuilds += 1;
  Math.random = createSeededRandom(particleBuilds);
  try {
    return invoke.call(this, builder, key, params, colour);
  } finally {
    Math.random = platformRandom;
  }
};

// Beside the presets: filled polygons, repeated and not, whose fills are triangulated.
const polygon = (id, sides, radius, extra = {}) => ({
  id,
  type: 'Shape',
  style: 'Polygon',
  visible: true,
  params: { radius, sides, fillOpacity: 0.35, rotation: 0.3 },
  ...extra,
});
const EXTRA_DOCUMENTS = {
  'filled-polygons': {
    layers: [
      {
        id: 'arcanix-1',
        type: 'Group',
        style: 'Container',
        visible: true,
        params: {},
        children: [
          polygon('big', 7.5, 1.4),
          polygon('many', 128, 0.9),
          polygon('small', 5, 0.25, { repeat: { count: 6, radius: 1.1, rotateToTangent: true } }),
          polygon('tri', 3, 0.5, { animation: { rotateSpeed: 0.5, flickerEnabled: true } }),
        ],
      },
    ],
  },
};

const VARIANTS = [
  { name: 'top-opaque', make: createOffscreenCaptureContext, options: { transparent: false, backgroundColor: 0x08080f }, time: 1.7 },
  { name: 'top-boosted', make: createOffscreenCaptureContext, options: { transparent: true, visibilityBoost: 'strong' }, time: 0.4 },
  { name: 'side-transparent', make: createSideViewCaptureContext, options: { transparent: true }, time: 2.3 },
];

function captureOne(config, variant, edge) {
  particleBuilds = 0;
  const context = variant.make(config, edge, variant.options);
  try {
    context.render(0);
    return context.capture(variant.time);
  } finally {
    context.dispose();
  }
}

window.presetCaptures = {
  names: () => VARIANTS.map((variant) => variant.name),
  keys: () => [...Object.keys(BUILTIN_PRESETS), ...Object.keys(EXTRA_DOCUMENTS)],
  capture(key, variantName, edge = 384) {
    const source = Object.hasOwn(BUILTIN_PRESETS, key) ? BUILTIN_PRESETS[key] : EXTRA_DOCUMENTS[key];
    const config = normalizeConfigArcanixs(structuredClone(source));
    return captureOne(config, VARIANTS.find((variant) => variant.name === variantName), edge);
  },
  // Pixels that differ between two PNG data URLs, and the largest channel difference.
  async compare(a, b) {
    const pixels = async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height).data;
    };
    const [x, y] = await Promise.all([pixels(a), pixels(b)]);
    if (x.length !== y.length) return { differing: -1, largest: 255 };
    let differing = 0;
    let largest = 0;
    for (let i = 0; i < x.length; i += 4) {
      let worst = 0;
      for (let c = 0; c < 4; c += 1) worst = Math.max(worst, Math.abs(x[i + c] - y[i + c]));
      if (worst > 0) differing += 1;
      largest = Math.max(largest, worst);
    }
    return { differing, largest };
  },
};
window.presetCapturesReady = true;
