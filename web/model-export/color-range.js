// glTF limits colour factors to 0..1, while a figure's colours are its theme colours times the
// document's intensity and may go above 1. An emission keeps its brightness by moving the excess
// into its strength; a base colour can only be clipped. A black emission (an opaque circle
// background, a layer coloured black) glows with no strength at all: written at the plain
// strength it means the same, where any other strength is written, and warned about, as scaling
// nothing.
export function fitColorsToGltfRange(root) {
  const seen = new Set();
  root.traverse((node) => {
    const list = Array.isArray(node.material) ? node.material : [node.material];
    for (const material of list) {
      if (!material || seen.has(material)) continue;
      seen.add(material);
      const emissive = material.emissive;
      if (emissive?.isColor) {
        const peak = Math.max(emissive.r, emissive.g, emissive.b);
        if (peak > 1) {
          emissive.multiplyScalar(1 / peak);
          if (Number.isFinite(material.emissiveIntensity)) material.emissiveIntensity *= peak;
        } else if (peak === 0 && material.emissiveIntensity !== undefined) {
          material.emissiveIntensity = 1;
        }
      }
      const color = material.color;
      if (color?.isColor) color.setRGB(Math.min(1, color.r), Math.min(1, color.g), Math.min(1, color.b));
      // The opacity is the base colour's alpha.
      if (material.opacity > 1) material.opacity = 1;
    }
  });
}
