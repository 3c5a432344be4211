// Documents a shared file may hold that once froze or broke the editor, as the JSON texts a file
// holds (1e999 is read as Infinity). Each names the layers that must be skipped and the layers
// that must still draw; one marked `apart` once took a minute and is assembled in a process of
// its own under a cap. Used by the assembler tests, the page test and bench/hostile.js.

const INFINITE = '"<1e999>"';

function circleText(children, circle = {}) {
  const container = { id: 'arcanix-1', type: 'Group', style: 'Container', visible: true, params: {}, ...circle, children };
  return JSON.stringify({ name: 'hostile', layers: [container] }).replaceAll(INFINITE, '1e999');
}

const keep = { id: 'keep', type: 'Ring', style: 'Band', visible: true, params: { innerRadius: 0.6, outerRadius: 0.8 } };

const layer = (id, type, style, params, extra = {}) => ({ id, type, style, visible: true, params, ...extra });

// Three nested layers, each repeated 40 times: 65,640 layer objects, which fit the budget.
const NESTED_REPEAT =
  '{"layers":[{"id":"arcanix-1","type":"Group","style":"Container","children":[{"id":"a","type":"Shape","style":"Polygon","params":{"radius":1,"sides":6},' +
  '"repeat":{"count":40,"radius":1},"children":[{"id":"b","type":"Shape","style":"Polygon",' +
  '"params":{"radius":0.3,"sides":6},"repeat":{"count":40,"radius":0.4},"children":[{"id":"c",' +
  '"type":"Shape","style":"Polygon","params":{"radius":0.1,"sides":6},"repeat":{"count":40,' +
  '"radius":0.1}}]}]}]}]}';

function nestedRepeats(levels, count) {
  let children = [];
  for (let level = levels; level >= 1; level -= 1) {
    children = [layer(`level-${level}`, 'Ring', 'Band', { innerRadius: 0.1, outerRadius: 0.12 }, { repeat: { count, radius: 0.5 }, children })];
  }
  return children[0];
}

function nestedCircles(depth) {
  let children = [];
  for (let level = depth; level >= 1; level -= 1) {
    children = [{ id: `deep-${level}`, type: 'Group', style: 'Container', visible: true, params: {}, children }];
  }
  return circleText(children);
}

export const HOSTILE_DOCUMENTS = [
  {
    name: 'dashed ring band, arc angle 1e999',
    text: circleText([layer('arc', 'Ring', 'Band', { dashed: true, arcAngle: '<1e999>' }), keep]),
    skipped: [],
    drawn: ['arc', 'keep'],
  },
  {
    name: 'dashed ring band, arc start 1e999',
    text: circleText([layer('arc', 'Ring', 'Band', { dashed: true, arcStart: '<1e999>' }), keep]),
    skipped: [],
    drawn: ['arc', 'keep'],
  },
  {
    name: 'dashed ring band, arc angle 1e12',
    text: circleText([layer('arc', 'Ring', 'Band', { dashed: true, arcAngle: 1e12 }), keep]),
    skipped: [],
    drawn: ['arc', 'keep'],
  },
  {
    name: 'dashed ring band, arc angle -1e15',
    text: circleText([layer('arc', 'Ring', 'Band', { dashed: true, arcAngle: -1e15 }), keep]),
    skipped: [],
    drawn: ['arc', 'keep'],
  },
  {
    name: 'segmented ring of 100,000 segments',
    text: circleText([layer('loop', 'Ring', 'Segmented', { radius: 1, segments: 100000 }), keep]),
    skipped: ['loop'],
    drawn: ['keep'],
  },
  {
    name: 'rising orbs, 100,000 of them',
    text: circleText([layer('loop', 'Effect', 'RisingOrbs', { count: 100000 }), keep]),
    skipped: ['loop'],
    drawn: ['keep'],
  },
  {
    name: 'rune boxes, 100,000 of them',
    text: circleText([layer('loop', 'Rune', 'Box', { radius: 1, count: 100000 }), keep]),
    skipped: ['loop'],
    drawn: ['keep'],
  },
  {
    name: 'flower of 100,000 petals',
    text: circleText([layer('loop', 'Shape', 'Flower', { radius: 1, petals: 100000 }), keep]),
    skipped: ['loop'],
    drawn: ['keep'],
  },
  {
    name: 'a layer repeated 100,000 times',
    text: circleText([layer('loop', 'Ring', 'Band', { innerRadius: 0.1, outerRadius: 0.2 }, { repeat: { count: 100000, radius: 1 } }), keep]),
    skipped: ['loop'],
    drawn: ['keep'],
  },
  {
    name: 'filled polygon of 100,000 sides with a text radius',
    text: circleText([layer('loop', 'Shape', 'Polygon', { radius: 'wide', sides: 100000, fillOpacity: 0.5 }), keep]),
    skipped: [],
    drawn: ['loop', 'keep'],
  },
  {
    // Each fill was once cut into ears in time growing far faster than its corners: a minute.
    name: 'three filled polygons at the loop limit, each repeated 16 times',
    text: circleText([
      ...[1, 2, 3].map((k) =>
        layer(`fill-${k}`, 'Shape', 'Polygon', { radius: 1, sides: 100000, fillOpacity: 0.5 }, { repeat: { count: 16, radius: 1 } }),
      ),
      keep,
    ]),
    skipped: [],
    drawn: ['fill-1', 'fill-2', 'fill-3', 'keep'],
    apart: true,
  },
  {
    name: 'filled polygon of a million sides',
    text: circleText([layer('loop', 'Shape', 'Polygon', { radius: 1, sides: 1e6, fillOpacity: 0.5 }), keep]),
    skipped: ['loop'],
    drawn: ['keep'],
  },
  {
    name: 'spirograph at resolution a million',
    text: circleText([layer('loop', 'Shape', 'Spirograph', { resolution: 1e6 }), keep]),
    skipped: ['loop'],
    drawn: ['keep'],
  },
  {
    name: 'three nested layers each repeated 40 times',
    text: NESTED_REPEAT,
    skipped: [],
    drawn: ['a', 'b', 'c'],
  },
  {
    name: 'four nested layers each repeated 40 times',
    text: circleText([nestedRepeats(4, 40), keep]),
    skipped: ['level-1'],
    drawn: ['keep'],
  },
  {
    name: 'five nested layers each at the repeat slider\'s maximum (16)',
    text: circleText([nestedRepeats(5, 16), keep]),
    skipped: ['level-1'],
    drawn: ['keep'],
  },
  {
    // The chain's circle is the first level: the 1,200 levels the figure is built to end with
    // deep-1199, and the rest of the chain goes with deep-1200.
    name: 'a chain of 2,000 nested circles',
    text: nestedCircles(2000),
    skipped: ['deep-1200'],
    drawn: ['deep-1', 'deep-1199'],
  },
  {
    name: 'filled polygon without sides, with a child',
    text: circleText([layer('nosides', 'Shape', 'Polygon', { radius: 1, fillOpacity: 0.5 }, { children: [keep] })]),
    skipped: [],
    drawn: ['nosides', 'keep'],
  },
  {
    name: 'layers whose types are prototype names',
    text: circleText(
      ['valueOf', 'hasOwnProperty', 'isPrototypeOf', '__proto__', 'constructor', 'toString'].map((type) =>
        layer(`proto-${type}`, type, 'Band', {}),
      ).concat([keep]),
    ),
    skipped: [],
    drawn: ['keep'],
  },
  {
    name: 'a repeat count stored as text',
    text: circleText([layer('texted', 'Ring', 'Band', {}, { repeat: { count: '4', radius: 1 } }), keep]),
    skipped: [],
    drawn: ['texted', 'keep'],
  },
  {
    name: 'a circle whose entrance has no type',
    text: circleText([keep], { containerAnimation: { duration: 1 } }),
    skipped: [],
    drawn: ['keep'],
  },
  {
    name: 'a circle whose id is 1e999',
    text: circleText([keep], { id: '<1e999>' }),
    skipped: [],
    drawn: ['keep'],
  },
  {
    name: 'a circle next to a huge number',
    text: circleText([keep], { id: 'arcanix-9007199254740992' }),
    skipped: [],
    drawn: ['keep'],
  },
];

export function hostileDocument(name) {
  const found = HOSTILE_DOCUMENTS.find((entry) => entry.name === name);
  if (!found) throw new Error(`no hostile document named ${name}`);
  return found;
}
