// glTF limits colour factors to 0..1, while a figure's colours are its theme colours times the
// document's intensity and may go above 1. An emission keeps its brightness by moving the excess
// into its strength; a base colour can only be clipped.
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
        }
      }
      const color = material.color;
      if (color?.isColor) color.setRGB(Math.min(1, color.r), Math.min(1, color.g), Math.min(1, color.b));
    }
  });
}
