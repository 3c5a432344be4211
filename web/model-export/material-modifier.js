import { LineSegments } from 'three';
import { bakeDashedGeometry } from './dashes.js';
import {
  createDashReplacementMaterial,
  hasDashedMaterial,
  isMaskDisc,
  replaceLineMaterials,
  replaceMeshMaterials,
  solidifyCircleBackground,
} from './export-materials.js';
import { shareTransform } from './stand-in.js';

// A dashed line becomes a line-segment list of its dashes that moves as the line: the line's
// animations still act on the line, whose transform the dashes share. Its children stay with
// the old line.
function replaceDashedLine(line, bakeDashes) {
  const material = createDashReplacementMaterial(line);
  const geometry = bakeDashes(line);
  if (!geometry) {
    line.material = material;
    return;
  }
  const dashes = new LineSegments(geometry, material);
  dashes.name = line.name;
  dashes.userData = { ...line.userData };
  // Still the object of its layer: walks over one layer's parts stop here as they did at the line.
  if (line._isLayerRoot) dashes._isLayerRoot = true;
  shareTransform(dashes, line);
  dashes.renderOrder = line.renderOrder;
  dashes.visible = line.visible;
  const parent = line.parent;
  parent.add(dashes);
  parent.remove(line);
}

// Rewrites an assembled figure in place into what glTF can hold. Holds no state between calls.
export class MaterialModifier {
  async prepareForExport(root) {
    if (!root) return;
    const removals = [];
    const dashedLines = [];
    root.traverse((object) => {
      if (object.userData && object.userData.isDropTarget) {
        removals.push(object);
      } else if (isMaskDisc(object)) {
        removals.push(object);
      } else if (object.isMesh && object.material) {
        replaceMeshMaterials(object);
      } else if (object.isLine && object.material) {
        if (hasDashedMaterial(object)) dashedLines.push(object);
        else replaceLineMaterials(object);
      }
    });

    for (const object of removals) {
      if (object.parent) object.parent.remove(object);
    }
    for (const line of dashedLines) {
      if (line.parent) replaceDashedLine(line, (target) => this._bakeDashedGeometry(target));
    }

    const backgrounds = [];
    root.traverse((object) => {
      if (object.isMesh && object.userData && object.userData.isCircleBackground) backgrounds.push(object);
    });
    for (const mesh of backgrounds) solidifyCircleBackground(mesh);
  }

  _bakeDashedGeometry(line) {
    return bakeDashedGeometry(line);
  }
}
