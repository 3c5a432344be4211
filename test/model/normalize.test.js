import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createArcanixContainer,
  createBlankConfig,
  flattenLayers,
  normalizeArcanixContainer,
  normalizeConfigArcanixs,
} from '../../web/model/index.js';

const BLANK_JA_TEXT = JSON.stringify(createBlankConfig('ja'));

function container(fields = {}) {
  return { type: 'Group', style: 'Container', children: [], ...fields };
}

test('a value that is not a record becomes a new Japanese blank document', () => {
  for (const value of [null, undefined, 'text', 3, true, [], [container({ id: 'x' })]]) {
    const result = normalizeConfigArcanixs(value);
    assert.equal(JSON.stringify(result), BLANK_JA_TEXT);
    assert.notEqual(result, value);
  }
});

test('a document without a layer array keeps its fields and gains one default circle', () => {
  for (const layers of [undefined, null, 'x', {}]) {
    const config = { name: 'Mine', speed: 2, layers };
    const result = normalizeConfigArcanixs(config);
    assert.equal(result, config);
    assert.equal(config.name, 'Mine');
    assert.equal(config.speed, 2);
    assert.equal('baseColor' in config, false);
    assert.deepEqual(
      flattenLayers(config.layers).map((layer) => layer.id),
      ['arcanix-1', 'ring-1', 'shape-1', 'text-1'],
    );
  }
});

test('loose layers are gathered in order into a first circle with the document theme', () => {
  const a = { id: 'a', type: 'Ring', style: 'Band' };
  const b = { id: 'b', type: 'Shape', style: 'Polygon' };
  const config = {
    baseColor: '#123456',
    subColor: '',
    opacity: 0.5,
    radius: 'big',
    speed: 3,
    intensity: 2,
    layers: [a, b],
  };
  normalizeConfigArcanixs(config);
  assert.equal(config.layers.length, 1);
  const [circle] = config.layers;
  assert.equal(circle.id, 'arcanix-1');
  assert.equal(circle.displayName, 'arcanix-1');
  assert.deepEqual(circle.children, [a, b]);
  assert.equal(circle.children[0], a);
  assert.deepEqual(
    [circle.baseColor, circle.subColor, circle.opacity, circle.radius, circle.speed, circle.intensity],
    ['#123456', '#ff00ff', 0.5, 1.5, 3, 2],
  );
  // Stored in the field order of every new circle.
  assert.deepEqual(Object.keys(circle), Object.keys(createArcanixContainer(1, [])));
});

test('the circle for loose layers comes first and may share its id with a loaded circle', () => {
  const loaded = container({ id: 'arcanix-1', displayName: 'Loaded' });
  const other = container({ id: 'gate' });
  const config = { layers: [loaded, { id: 'loose' }, other, 5, null] };
  normalizeConfigArcanixs(config);
  assert.deepEqual(
    config.layers.map((layer) => layer.id),
    ['arcanix-1', 'arcanix-1', 'gate'],
  );
  assert.deepEqual(config.layers[0].children, [{ id: 'loose' }, 5, null]);
  assert.equal(config.layers[1], loaded);
});

test('a circle without id takes its position; a blank display name takes the id', () => {
  const config = {
    layers: [
      container({ id: 'one' }),
      container({ id: '', displayName: 'Second' }),
      container({ displayName: '   ' }),
      container({ id: 'four', displayName: '  ' }),
    ],
  };
  normalizeConfigArcanixs(config);
  assert.deepEqual(
    config.layers.map((layer) => [layer.id, layer.displayName]),
    [
      ['one', 'one'],
      ['arcanix-2', 'Second'],
      ['arcanix-3', 'arcanix-3'],
      ['four', 'four'],
    ],
  );
});

test('a circle whose children are not an array gets an empty one', () => {
  const config = { layers: [container({ id: 'c', children: 'x' })] };
  normalizeConfigArcanixs(config);
  assert.deepEqual(config.layers[0].children, []);
});

test('mistyped theme numbers of a circle take the document value, else the default', () => {
  const cases = [
    [{ opacity: NaN }, { opacity: 0.7 }, 'opacity', 0.7],
    [{ opacity: '1' }, { opacity: 0.7 }, 'opacity', 0.7],
    [{ opacity: NaN }, { opacity: 'x' }, 'opacity', 1],
    [{}, {}, 'intensity', 1.5],
    [{}, { intensity: 3 }, 'intensity', 3],
    [{ radius: null }, {}, 'radius', 1.5],
    [{ speed: 0 }, { speed: 4 }, 'speed', 0],
    [{ baseColor: '' }, { baseColor: '#abcdef' }, 'baseColor', '#abcdef'],
    [{}, { subColor: '' }, 'subColor', '#ff00ff'],
    [{ positionZ: '2' }, {}, 'positionZ', 0],
    [{ positionX: -1.5 }, {}, 'positionX', -1.5],
    [{ presetKey: 9 }, {}, 'presetKey', ''],
    [{ opacity: Infinity }, { opacity: 0.7 }, 'opacity', 0.7],
    [{ radius: -Infinity }, { radius: Infinity }, 'radius', 1.5],
    [{ positionY: Infinity }, {}, 'positionY', 0],
  ];
  for (const [fields, doc, field, expected] of cases) {
    const circle = container(fields);
    normalizeArcanixContainer(circle, doc);
    assert.equal(circle[field], expected, `${field} of ${JSON.stringify(fields)}`);
  }
});

test('a number too large for JSON is repaired on load, so stored copies equal the live document', () => {
  const text =
    '{"opacity":1e999,"layers":[{"id":"x","type":"Ring"},{"type":"Group","style":"Container",' +
    '"id":"c","radius":1e999,"positionZ":-1e999,"containerAnimation":{"duration":1e999,' +
    '"postOrbit":{"speed":1e999}},"circleBackground":{"opacity":1e999}}]}';
  const config = normalizeConfigArcanixs(JSON.parse(text));
  const [loose, circle] = config.layers;
  assert.deepEqual(
    [loose.opacity, circle.opacity, circle.radius, circle.positionZ],
    [1, 1, 1.5, 0],
  );
  assert.deepEqual(
    [
      circle.containerAnimation.duration,
      circle.containerAnimation.postOrbit.speed,
      circle.circleBackground.opacity,
    ],
    [1, 1, 0.5],
  );
  const stored = JSON.stringify(config);
  assert.equal(JSON.stringify(normalizeConfigArcanixs(JSON.parse(stored))), stored);
});

test('a circle in a document of the default theme gets every default field in order', () => {
  const circle = { type: 'Group', style: 'Container', id: 'c' };
  normalizeArcanixContainer(circle, {});
  assert.equal(
    JSON.stringify(circle),
    '{"type":"Group","style":"Container","id":"c","baseColor":"#00ffff","subColor":"#ff00ff",' +
      '"opacity":1,"radius":1.5,"speed":1,"intensity":1.5,"positionX":0,"positionY":0,"positionZ":0,' +
      '"containerAnimation":{"type":"none","distance":2,"duration":1,"delay":0,"easing":"easeOut",' +
      '"startX":0,"startY":0,"startZ":0,"orbitRadius":1.5,"orbitSpeed":1,"postOrbit":{"enabled":false,' +
      '"centerX":0,"centerY":0,"radius":1.5,"speed":1,"phase":0}},"presetKey":"","displayName":"c",' +
      '"circleBackground":{"enabled":false,"color":"#000000","opacity":0.5}}',
  );
});

test('an entrance without type keeps no type while its numbers and follow-up orbit are filled', () => {
  const circle = container({ containerAnimation: { duration: 'slow', easing: '', distance: 4 } });
  normalizeArcanixContainer(circle, {});
  const anim = circle.containerAnimation;
  assert.equal('type' in anim, false);
  assert.equal(anim.distance, 4);
  assert.equal(anim.duration, 1);
  assert.equal(anim.easing, 'easeOut');
  assert.deepEqual(anim.postOrbit, {
    enabled: false,
    centerX: 0,
    centerY: 0,
    radius: 1.5,
    speed: 1,
    phase: 0,
  });
});

test('an entrance that is an array, and a follow-up orbit of wrong types, are repaired', () => {
  const circle = container({
    containerAnimation: [1, 2],
    circleBackground: { enabled: 'yes', color: '', opacity: NaN },
  });
  normalizeArcanixContainer(circle, {});
  assert.equal(circle.containerAnimation.type, 'none');
  assert.deepEqual(circle.circleBackground, { enabled: false, color: '#000000', opacity: 0.5 });

  const kept = container({
    containerAnimation: { type: 'spin', easing: 'bouncy', postOrbit: { enabled: 1, radius: 2 } },
  });
  normalizeArcanixContainer(kept, {});
  assert.equal(kept.containerAnimation.type, 'spin');
  assert.equal(kept.containerAnimation.easing, 'bouncy');
  assert.equal(kept.containerAnimation.postOrbit.enabled, false);
  assert.equal(kept.containerAnimation.postOrbit.radius, 2);
});

test('repair leaves well-typed values, nested layers and other fields alone', () => {
  const nested = container({ id: 'inner' });
  const child = { id: 'r', type: 'Ring' };
  const circle = container({
    id: 'c',
    opacity: 7,
    _colorTheme: 'fire',
    visible: false,
    children: [child, nested],
    circleBackground: { enabled: true, color: '#ff0000', opacity: 3 },
  });
  const config = { layers: [circle] };
  normalizeConfigArcanixs(config);
  assert.equal(circle.opacity, 7);
  assert.equal(circle._colorTheme, 'fire');
  assert.equal(circle.visible, false);
  assert.deepEqual(circle.circleBackground, { enabled: true, color: '#ff0000', opacity: 3 });
  assert.deepEqual(child, { id: 'r', type: 'Ring' });
  assert.deepEqual(Object.keys(nested), ['type', 'style', 'children', 'id']);
});

test('repairing a value that is not a circle does nothing', () => {
  const ring = { type: 'Ring', style: 'Band' };
  normalizeArcanixContainer(ring, { baseColor: '#111111' });
  assert.deepEqual(ring, { type: 'Ring', style: 'Band' });
  assert.doesNotThrow(() => normalizeArcanixContainer(null, {}));
});

test('a stored document survives a second repair unchanged', () => {
  const config = normalizeConfigArcanixs({ layers: [{ id: 'x' }, container({ id: 'k' })] });
  const text = JSON.stringify(config);
  assert.equal(JSON.stringify(normalizeConfigArcanixs(JSON.parse(text))), text);
});

test('repairing a blank document changes nothing in its text', () => {
  for (const language of ['ja', 'en']) {
    const text = JSON.stringify(createBlankConfig(language));
    assert.equal(JSON.stringify(normalizeConfigArcanixs(createBlankConfig(language))), text);
  }
});

// JSON reads 1e999 as Infinity and writes it back as null, so such an id would be renamed on the
// next load; ids are text, so any other kind of value counts as absent too.
const unusableIds = [
  ['Infinity from 1e999', JSON.parse('{"id": 1e999}').id],
  ['minus Infinity', -Infinity],
  ['NaN', NaN],
  ['a number', 12],
  ['a boolean', true],
  ['a record', { name: 'x' }],
  ['a list', ['arcanix-1']],
];

for (const [what, id] of unusableIds) {
  test(`a circle whose id is ${what} takes its position as id, and a second repair changes nothing`, () => {
    const config = normalizeConfigArcanixs({ layers: [container({ id: 'first' }), container({ id })] });
    assert.equal(config.layers[1].id, 'arcanix-2');
    assert.equal(config.layers[1].displayName, 'arcanix-2');
    const text = JSON.stringify(config);
    assert.equal(JSON.stringify(normalizeConfigArcanixs(JSON.parse(text))), text);
  });
}
