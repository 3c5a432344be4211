// Visibility boost for transparent captures: additive glow that reads well on the dark viewer
// is faint over a transparent background, so its opacity is raised before the capture.
import { AdditiveBlending } from 'three';

export const BOOST_PRESETS = {
  none: { opacityScale: 1, minOpacity: 0, additiveOpacityCap: 1 },
  weak: { opacityScale: 1.18, minOpacity: 0.2, additiveOpacityCap: 0.72 },
  medium: { opacityScale: 1.32, minOpacity: 0.3, additiveOpacityCap: 0.78 },
  strong: { opacityScale: 1.48, minOpacity: 0.4, additiveOpacityCap: 0.84 },
};

export const BOOST_PRESET_NAMES = ['none', 'weak', 'medium', 'strong', 'custom'];

function finiteOr(value, fallback) {
  return Number.isFinite(value) ? value : fallback;
}

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

export function resolveVisibilityBoost(preset, custom = {}) {
  if (preset === 'custom') {
    const values = custom && typeof custom === 'object' ? custom : {};
    return {
      opacityScale: clamp(finiteOr(values.opacityScale, 1.35), 1, 2),
      minOpacity: clamp(finiteOr(values.minOpacity, 0.3), 0, 1),
      additiveOpacityCap: clamp(finiteOr(values.additiveOpacityCap, 0.8), 0, 1),
    };
  }
  return { ...(Object.hasOwn(BOOST_PRESETS, preset) ? BOOST_PRESETS[preset] : BOOST_PRESETS.none) };
}

// Each material once, however many objects share it: a shared material boosted twice would
// come out brighter than the same effect drawn with one piece.
function collectMaterials(root) {
  const materials = new Set();
  root.traverse((object) => {
    const { material } = object;
    if (Array.isArray(material)) material.forEach((each) => each && materials.add(each));
    else if (material) materials.add(material);
  });
  return materials;
}

export function applyVisibilityBoostToScene(root, preset, transparent, custom = {}) {
  if (!root || !transparent) return;
  const { opacityScale, minOpacity, additiveOpacityCap } = resolveVisibilityBoost(preset, custom);
  if (opacityScale === 1 && minOpacity === 0) return;
  for (const material of collectMaterials(root)) {
    const additive = material.blending === AdditiveBlending;
    if (!material.transparent && !additive) continue;
    if (typeof material.opacity === 'number') {
      const raised = Math.max(minOpacity, material.opacity * opacityScale);
      material.opacity = additive ? Math.min(additiveOpacityCap, raised) : Math.min(1, raised);
      material.transparent = true;
    }
    material.needsUpdate = true;
  }
}
