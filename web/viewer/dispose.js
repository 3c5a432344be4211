// Releases what a scene graph holds on the GPU. Lines and points are released too: the
// renderer caches every geometry it has drawn until it is disposed. A geometry or material that
// the copies of a repeated layer share is released once, with its last user.
import { releaseUse } from '../assembler/index.js';

const TEXTURE_SLOTS = ['map', 'alphaMap', 'aoMap', 'emissiveMap', 'lightMap', 'bumpMap', 'normalMap'];

function disposeMaterial(material) {
  if (!material || !releaseUse(material)) return;
  for (const slot of TEXTURE_SLOTS) {
    if (material[slot] && material[slot].isTexture) material[slot].dispose();
  }
  material.dispose();
}

export function disposeObjectTree(root) {
  if (!root) return;
  root.traverse((object) => {
    if (!(object.isMesh || object.isLine || object.isPoints || object.isSprite)) return;
    // Sprites share one geometry across the library; only their materials are theirs.
    if (!object.isSprite && object.geometry && releaseUse(object.geometry)) object.geometry.dispose();
    if (Array.isArray(object.material)) object.material.forEach(disposeMaterial);
    else disposeMaterial(object.material);
  });
}
