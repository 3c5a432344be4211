// Documents the editor's own controls make, at the far ends of their sliders: box runes at the
// count slider's 120, spirographs at the resolution slider's 720, each layer repeated at the
// repeat slider's 16, and rings nested with the Ring's add-child button. Every one must build
// whole. Used by the assembler's budget tests and bench/hostile.js.

const REPEAT = { count: 16, radius: 1 };
const layer = (id, type, style, params, extra = {}) => ({ id, type, style, visible: true, params, ...extra });
const boxRunes = (id) => layer(id, 'Rune', 'Box', { radius: 1, count: 120 }, { repeat: REPEAT });
const spirograph = (id) => layer(id, 'Shape', 'Spirograph', { R: 0.8, r: 0.2, d: 0.4, resolution: 720 }, { repeat: REPEAT });
const ring = (id, children) => layer(id, 'Ring', 'Band', { innerRadius: 0.6, outerRadius: 0.8 }, { repeat: REPEAT, children });

function circleText(children) {
  const container = { id: 'arcanix-1', type: 'Group', style: 'Container', visible: true, params: {}, children };
  return JSON.stringify({ name: 'slider-made', layers: [container] });
}

function nestedRings(levels) {
  let children = [];
  for (let level = levels; level >= 1; level -= 1) {
    children = [layer(`level-${level}`, 'Ring', 'Band', { innerRadius: 0.1, outerRadius: 0.12 }, { repeat: { count: 16, radius: 0.5 }, children })];
  }
  return children[0];
}

const four = (make, prefix) => [1, 2, 3, 4].map((k) => make(`${prefix}-${k}`));

// `objects` and `vertices`: what the built document holds, its circle included.
export const SLIDER_DOCUMENTS = [
  { name: 'four box-rune layers of 120 glyphs, each repeated 16 times', text: circleText(four(boxRunes, 'runes')), objects: 21059, vertices: 62084 },
  { name: 'four spirographs at resolution 720, each repeated 16 times', text: circleText(four(spirograph, 'spiro')), objects: 67, vertices: 2304068 },
  { name: 'a ring repeated 16 times holding box runes of 120 glyphs repeated 16 times', text: circleText([ring('ring', [boxRunes('runes')])]), objects: 84243, vertices: 250404 },
  { name: 'a ring repeated 16 times holding a spirograph at 720 repeated 16 times', text: circleText([ring('ring', [spirograph('spiro')])]), objects: 275, vertices: 9218340 },
  { name: 'four nested rings, each at the repeat slider\'s maximum (16)', text: circleText([nestedRings(4)]), objects: 69907, vertices: 9087524 },
];
