import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createArcanixContainer,
  createBlankConfig,
  createDefaultAnimation,
  createDefaultChildLayers,
  getArcanixDisplayName,
  isArcanixLayer,
  normalizeAnimation,
} from '../../web/model/index.js';

const ANIMATION = (rotateSpeed) =>
  `{"rotateSpeed":${rotateSpeed},"orbitSpeed":0,"orbitRadius":0,"orbitPhase":0,` +
  `"pulseEnabled":false,"pulseSpeed":2,"pulseMagnitude":0.1}`;

const CONTAINER_ANIMATION =
  '{"type":"none","distance":2,"duration":1,"delay":0,"easing":"easeOut",' +
  '"startX":0,"startY":0,"startZ":0,"orbitRadius":1.5,"orbitSpeed":1,' +
  '"postOrbit":{"enabled":false,"centerX":0,"centerY":0,"radius":1.5,"speed":1,"phase":0}}';

const CHILDREN = (n) =>
  `[{"id":"ring-${n}","type":"Ring","style":"Band","visible":true,` +
  `"params":{"innerRadius":0.6,"outerRadius":0.8,"opacity":0.4},"animation":${ANIMATION(0.08)}},` +
  `{"id":"shape-${n}","type":"Shape","style":"Polygon","visible":true,` +
  `"params":{"radius":0.5,"sides":6,"rotation":0},"animation":${ANIMATION(-0.12)}},` +
  `{"id":"text-${n}","type":"Rune","style":"Ring","visible":true,` +
  `"params":{"radius":0.9,"count":24},"animation":${ANIMATION(-0.06)}}]`;

const CONTAINER = (n, children) =>
  `{"id":"arcanix-${n}","displayName":"arcanix-${n}","type":"Group","style":"Container",` +
  `"visible":true,"presetKey":"","baseColor":"#00ffff","subColor":"#ff00ff","opacity":1,` +
  `"radius":1.5,"speed":1,"intensity":1.5,"positionX":0,"positionY":0,"positionZ":0,` +
  `"containerAnimation":${CONTAINER_ANIMATION},` +
  `"circleBackground":{"enabled":false,"color":"#000000","opacity":0.5},"params":{},` +
  `"children":${children}}`;

const BLANK_JA =
  '{"type":"custom","name":"新規アルカニクス","nameEn":"New Arcanix","nameJa":"新規アルカニクス",' +
  '"baseColor":"#00ffff","subColor":"#ff00ff","opacity":1,"radius":1.5,"speed":1,"intensity":1.5,' +
  `"layers":[${CONTAINER(1, CHILDREN(1))}]}`;

test('a blank document has its fields, container and children in the stored order', () => {
  assert.equal(JSON.stringify(createBlankConfig('ja')), BLANK_JA);
  assert.equal(JSON.stringify(createBlankConfig()), BLANK_JA);
});

test('a blank document is named in English for every language but Japanese', () => {
  for (const language of ['en', 'fr', '', 'JA', null]) {
    const config = createBlankConfig(language);
    assert.equal(config.name, 'New Arcanix');
    assert.equal(config.nameJa, '新規アルカニクス');
  }
});

test('blank documents share no records with each other', () => {
  const a = createBlankConfig('ja');
  const b = createBlankConfig('ja');
  a.layers[0].children[0].animation.rotateSpeed = 9;
  a.layers[0].containerAnimation.postOrbit.radius = 9;
  assert.equal(JSON.stringify(b), BLANK_JA);
});

test('default children are numbered by the given number', () => {
  assert.equal(JSON.stringify(createDefaultChildLayers(4)), CHILDREN(4));
  assert.equal(JSON.stringify(createDefaultChildLayers()), CHILDREN(1));
});

test('a container keeps the very array it is given as children', () => {
  const children = [];
  const container = createArcanixContainer(3, children);
  assert.equal(container.children, children);
  assert.equal(JSON.stringify(container), CONTAINER(3, '[]'));
  assert.deepEqual(createArcanixContainer(2, 'nope').children, []);
});

test('animation overrides replace defaults in place and new fields follow them', () => {
  const block = createDefaultAnimation({ pulseSpeed: 5, rotateSpeed: 0.3, speedCurve: { type: 'sine' } });
  assert.deepEqual(Object.keys(block), [
    'rotateSpeed',
    'orbitSpeed',
    'orbitRadius',
    'orbitPhase',
    'pulseEnabled',
    'pulseSpeed',
    'pulseMagnitude',
    'speedCurve',
  ]);
  assert.equal(block.rotateSpeed, 0.3);
  assert.equal(block.pulseSpeed, 5);
  assert.equal(JSON.stringify(createDefaultAnimation()), ANIMATION(0));
});

test('filling an animation block adds pulse, flicker and expand fields only', () => {
  const block = { rotateSpeed: 0.1 };
  normalizeAnimation(block);
  assert.equal(
    JSON.stringify(block),
    '{"rotateSpeed":0.1,"pulseEnabled":false,"pulseSpeed":2,"pulseMagnitude":0.1,' +
      '"flickerEnabled":false,"flickerSpeed":5,"flickerIntensity":0.5,' +
      '"expandFadeEnabled":false,"expandScale":1.5,"expandDuration":2,"expandPhase":0}',
  );
});

test('filling an animation block leaves present values, null included, untouched', () => {
  const block = { pulseSpeed: null, flickerEnabled: true, expandPhase: 0.25 };
  normalizeAnimation(block);
  assert.equal(block.pulseSpeed, null);
  assert.equal(block.flickerEnabled, true);
  assert.equal(block.expandPhase, 0.25);
  assert.doesNotThrow(() => normalizeAnimation());
  assert.doesNotThrow(() => normalizeAnimation(null));
});

test('only a record of type Group and style Container is a circle', () => {
  const cases = [
    [{ type: 'Group', style: 'Container' }, true],
    [{ type: 'Group', style: 'container' }, false],
    [{ type: 'group', style: 'Container' }, false],
    [{ type: 'Ring', style: 'Container' }, false],
    [null, false],
    [undefined, false],
    ['Group_Container', false],
    [Object.assign([], { type: 'Group', style: 'Container' }), false],
  ];
  for (const [value, expected] of cases) assert.equal(isArcanixLayer(value), expected);
});

test('the display name of a circle is its trimmed name, else its id, else "arcanix"', () => {
  const cases = [
    [{ displayName: '  Gate  ', id: 'arcanix-1' }, 'Gate'],
    [{ displayName: '', id: 'arcanix-2' }, 'arcanix-2'],
    [{ displayName: '   ', id: 'arcanix-3' }, 'arcanix-3'],
    [{ displayName: 7, id: 'arcanix-4' }, 'arcanix-4'],
    [{ displayName: '' }, 'arcanix'],
    [{ id: '' }, 'arcanix'],
    [null, 'arcanix'],
    [undefined, 'arcanix'],
  ];
  for (const [container, expected] of cases) assert.equal(getArcanixDisplayName(container), expected);
});
