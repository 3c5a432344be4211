// A document with every repeated layer written out: each copy becomes a record of its own, placed
// by its transform where the repeat would have put it, with its children written out afresh. The
// assembler builds its copies from separate records, so nothing is shared between them: the
// figure a shared assembly must match. For layers whose builder leaves its object at the origin
// unturned (the transform replaces the builder's own placement).
const isNumber = (value) => typeof value === 'number' && !Number.isNaN(value);
const or0 = (value) => (isNumber(value) ? value : 0);

function writeOutLayer(layer) {
  const children = Array.isArray(layer.children) ? layer.children.flatMap(writeOutLayer) : layer.children;
  const repeat = layer.repeat;
  if (!repeat || !Number.isFinite(repeat.count) || repeat.count <= 1) return [{ ...layer, children }];
  const count = repeat.count;
  const radius = or0(repeat.radius);
  const step = isNumber(repeat.angleStep) ? repeat.angleStep : (Math.PI * 2) / count;
  const transform = layer.transform ?? {};
  const position = transform.position ?? {};
  const rotation = transform.rotation ?? {};
  const copies = [];
  for (let i = 0; i < count; i += 1) {
    const angle = or0(repeat.startAngle) + step * i;
    const turn = repeat.rotateToTangent === true ? or0(rotation.z) + (angle + Math.PI / 2) : or0(rotation.z);
    const { repeat: _left, ...rest } = layer;
    copies.push({
      ...rest,
      transform: {
        ...transform,
        position: { x: or0(position.x) + Math.cos(angle) * radius, y: or0(position.y) + Math.sin(angle) * radius, z: or0(position.z) },
        rotation: { x: or0(rotation.x), y: or0(rotation.y), z: turn },
      },
      children: Array.isArray(layer.children) ? layer.children.flatMap(writeOutLayer) : layer.children,
    });
  }
  return copies;
}

export function writeOutRepeats(config) {
  return { ...config, layers: config.layers.flatMap(writeOutLayer) };
}
