import {
  AdditiveBlending,
  AlwaysStencilFunc,
  Color,
  DoubleSide,
  FrontSide,
  LineBasicMaterial,
  MeshStandardMaterial,
  NormalBlending,
} from 'three';

// glTF knows neither additive blending nor the stencil buffer, so the figure's unlit additive
// materials are rewritten into what it can hold. Every replacement is a new material: the
// generator's material may be shared with other objects and must stay as it was.

export function materialList(object) {
  const material = object.material;
  if (!material) return [];
  return Array.isArray(material) ? material.filter(Boolean) : [material];
}

function mapMaterials(object, replace) {
  if (Array.isArray(object.material)) {
    object.material = object.material.map((material) => (material ? replace(material) : material));
  } else if (object.material) {
    object.material = replace(object.material);
  }
}

function colorCopy(material) {
  return material && material.color && material.color.isColor ? material.color.clone() : new Color(0xffffff);
}

function opacityOf(material) {
  return material && Number.isFinite(material.opacity) ? material.opacity : 1;
}

export function isMaskDisc(object) {
  return (
    object.isMesh === true &&
    materialList(object).some((material) => material.stencilWrite === true && material.stencilFunc === AlwaysStencilFunc)
  );
}

export function hasDashedMaterial(object) {
  return materialList(object).some((material) => material.isLineDashedMaterial === true);
}

function needsEffectMaterial(material) {
  return material.isMeshBasicMaterial === true && (material.transparent === true || material.blending === AdditiveBlending);
}

export function createEffectMaterial(material) {
  return new MeshStandardMaterial({
    name: material.name ? material.name : 'EffectMaterial',
    color: new Color(0x000000),
    emissive: colorCopy(material),
    emissiveIntensity: 2,
    transparent: true,
    opacity: opacityOf(material),
    side: DoubleSide,
    depthWrite: false,
  });
}

export function replaceMeshMaterials(mesh) {
  mapMaterials(mesh, (material) => (needsEffectMaterial(material) ? createEffectMaterial(material) : material));
}

export function createNormalLineMaterial(material) {
  return new LineBasicMaterial({
    name: material.name || '',
    color: colorCopy(material),
    opacity: opacityOf(material),
    transparent: true,
    blending: NormalBlending,
    depthWrite: false,
    side: material.side === undefined || material.side === null ? DoubleSide : material.side,
  });
}

export function replaceLineMaterials(line) {
  mapMaterials(line, (material) =>
    material.blending === AdditiveBlending ? createNormalLineMaterial(material) : material,
  );
}

// The dash segments are drawn by one plain line material made from the first material.
export function createDashReplacementMaterial(line) {
  const first = materialList(line)[0];
  return new LineBasicMaterial({
    name: (first && first.name) || '',
    color: colorCopy(first),
    opacity: opacityOf(first),
    transparent: true,
    blending: NormalBlending,
    depthWrite: false,
    side: FrontSide,
  });
}

// An opaque background is written as a solid disc of its own colour rather than a glow. The
// change goes onto a copy, so a material shared with anything else stays as it was.
function solidCopy(material) {
  const solid = material.clone();
  if (solid.emissive && solid.emissive.isColor) {
    if (solid.color && solid.color.isColor && solid.emissive.getHex() !== 0) solid.color.copy(solid.emissive);
    solid.emissive.setHex(0x000000);
    solid.emissiveIntensity = 0;
  }
  solid.transparent = false;
  solid.opacity = 1;
  solid.depthWrite = true;
  return solid;
}

function isSolid(material) {
  const dark = !(material.emissive && material.emissive.isColor) || material.emissive.getHex() === 0;
  return dark && material.transparent === false && material.opacity === 1 && material.depthWrite === true;
}

export function solidifyCircleBackground(mesh) {
  mapMaterials(mesh, (material) =>
    Number.isFinite(material.opacity) && material.opacity >= 0.99 && !isSolid(material) ? solidCopy(material) : material,
  );
}
