import { Group } from 'three';
import { createDoubleRing, createOrnateRing, createRingBand, createSegmentedRing } from './rings.js';
import {
  createFlower,
  createHexagram,
  createPolygonShape,
  createSpirograph,
  createStarPolygon,
} from './shapes.js';
import { createBoxRuneRing, createRuneBits, createRuneRing } from './runes.js';
import {
  createAura,
  createBurstRays,
  createCore,
  createLightPillar,
  createMaskCircle,
  createParticles,
  createRisingOrbs,
} from './effects.js';

function createContainer() {
  return new Group();
}

// Component key ("type_style") to builder. The assembler maps a layer's
// params onto each builder's positional arguments.
export const COMPONENT_FACTORIES = Object.freeze({
  Group_Container: createContainer,
  Ring_Band: createRingBand,
  Ring_Double: createDoubleRing,
  Ring_Ornate: createOrnateRing,
  Ring_Segmented: createSegmentedRing,
  Shape_Polygon: createPolygonShape,
  Shape_Circle: createPolygonShape,
  Shape_Hexagram: createHexagram,
  Shape_Pentagram: createStarPolygon,
  Shape_Flower: createFlower,
  Shape_Spirograph: createSpirograph,
  Rune_Ring: createRuneRing,
  Rune_Bits: createRuneBits,
  Rune_Box: createBoxRuneRing,
  Effect_Particles: createParticles,
  Effect_Aura: createAura,
  Effect_Core: createCore,
  Effect_MaskCircle: createMaskCircle,
  Effect_LightPillar: createLightPillar,
  Effect_BurstRays: createBurstRays,
  Effect_RisingOrbs: createRisingOrbs,
});
