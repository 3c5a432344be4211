export { MAX_LOOP_COUNT, MAX_SPIROGRAPH_RESOLUTION } from './args.js';
export { createGlowMaterial } from './materials.js';
export {
  createRingBand,
  createDoubleRing,
  createOrnateRing,
  createSegmentedRing,
} from './rings.js';
export {
  createPolygonOutline,
  resolveDashOptions,
  createPolygonShape,
  createHexagram,
  createStarPolygon,
  createFlower,
  createSpirograph,
} from './shapes.js';
export { createSeededRandom } from './random.js';
export {
  createRuneGlyph,
  createRuneRing,
  createBoxGlyph,
  createBoxRuneRing,
  createRuneBits,
} from './runes.js';
export {
  createParticles,
  createAura,
  createCore,
  createMaskCircle,
  createLightPillar,
  createBurstRays,
  createRisingOrbs,
} from './effects.js';
export { COMPONENT_FACTORIES } from './registry.js';
