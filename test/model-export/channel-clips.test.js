import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BufferGeometry,
  CircleGeometry,
  Float32BufferAttribute,
  Group,
  InterpolateDiscrete,
  Line,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  RingGeometry,
  SphereGeometry,
  Vector3,
} from 'three';
import { AnimationExporter } from '../../web/model-export/index.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { presetDocument } from './glb-support.js';

const exporter = new AnimationExporter({ parse() {} });

function entranceRoot(records) {
  const root = new Group();
  const circle = new Group();
  circle.userData._animStates = records;
  root.add(circle);
  return { root, circle };
}

function lineOf(points, Kind = Line) {
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(points.flat(), 3));
  return new Kind(geometry, new LineBasicMaterial());
}

function worldPoints(piece) {
  piece.updateMatrix();
  const attr = piece.geometry.getAttribute('position');
  const out = [];
  for (let i = 0; i < attr.count; i += 1) out.push(new Vector3().fromBufferAttribute(attr, i).applyMatrix4(piece.matrix));
  return out;
}

test('the detectors tell entrances apart by their type; an orbit entrance is no moving entrance', () => {
  const cases = [
    ['rise', [true, false, false]],
    ['deploy', [true, false, false]],
    ['orbit', [false, false, false]],
    ['fadeIn', [false, true, false]],
    ['drawOn', [false, false, true]],
  ];
  for (const [type, expected] of cases) {
    const { root } = entranceRoot([{ rotateAngle: 0, orbitAngle: 0, lastTime: null }, { containerAnimType: type }]);
    assert.deepEqual(
      [exporter._hasContainerAnimation(root), exporter._hasFadeInAnimation(root), exporter._hasDrawOnAnimation(root)],
      expected,
      type,
    );
  }
});

test('without entrances the entrance wrappers give nothing and the full wrapper is the pose function itself', () => {
  const root = new Group();
  const pose = () => {};
  assert.equal(exporter._createFadeInOnlyAnimate(root, pose), null);
  assert.equal(exporter._createFullWithIntroAnimate(root, pose), pose);
  assert.equal(exporter._createContainerMoveOnlyAnimate(root, pose), null);
  assert.equal(exporter._createDrawOnOnlyAnimate(root, pose), null);
  const prepared = exporter._prepareDrawOnSegments(root, pose);
  assert.equal(prepared.animate, null);
  prepared.restore();
});

test('each channel wrapper keeps its own channel and puts back the others', () => {
  const cases = [
    ['_createRotateOnlyAnimate', { position: false, quaternion: true, scale: false }],
    ['_createOrbitOnlyAnimate', { position: true, quaternion: false, scale: false }],
    ['_createScaleOnlyAnimate', { position: false, quaternion: false, scale: true }],
  ];
  for (const [method, kept] of cases) {
    const mesh = new Mesh();
    const root = new Group();
    root.add(mesh);
    const pose = (time) => {
      mesh.position.set(time, 0, 0);
      mesh.rotation.z = time;
      mesh.scale.setScalar(1 + time);
    };
    exporter[method](root, pose)(1);
    assert.deepEqual(
      { position: mesh.position.x === 1, quaternion: mesh.quaternion.w !== 1, scale: mesh.scale.x === 2 },
      kept,
      method,
    );
  }
});

const EASINGS = ['easeOut', 'easeIn', 'easeInOut', 'linear', 'bounce', undefined];

test('the fade-in is shown as the circle growing, easing out quadratically whatever the easing', () => {
  const cases = [
    [0, 0.001],
    [0.99, 0.001],
    [1.5, 0.4375],
    [2, 0.75],
    [3, 1],
    [9, 1],
  ];
  for (const easing of EASINGS) {
    const { root, circle } = entranceRoot([{ containerAnimType: 'fadeIn', containerAnimDelay: 1, containerAnimDuration: 2, containerAnimEasing: easing }]);
    circle.scale.set(2, 2, 2);
    const calls = [];
    const wrapper = exporter._createFadeInOnlyAnimate(root, (time) => calls.push(time));
    for (const [time, factor] of cases) {
      wrapper(time);
      assert.ok(Math.abs(circle.scale.x - 2 * factor) < 1e-9, `${easing} t=${time}: ${circle.scale.x / 2}`);
    }
    assert.deepEqual(calls, cases.map(([time]) => time));
  }
});

test('the draw-on fallback grows the circle linearly whatever the easing', () => {
  for (const easing of EASINGS) {
    const { root, circle } = entranceRoot([{ containerAnimType: 'drawOn', containerAnimDelay: 0.5, containerAnimDuration: 2, containerAnimEasing: easing }]);
    const wrapper = exporter._createDrawOnOnlyAnimate(root, () => {});
    for (const [time, factor] of [[0, 0.001], [1, 0.25], [1.5, 0.5], [2.5, 1]]) {
      wrapper(time);
      assert.ok(Math.abs(circle.scale.x - factor) < 1e-9, `${easing} t=${time}`);
    }
  }
});

test('the piece count follows the draw-on length and the sample rate, between 16 and 48', () => {
  const cases = [
    [30, 2, 20],
    [30, 1, 16],
    [30, 6, 48],
    [24, 2, 16],
  ];
  for (const [fps, duration, count] of cases) {
    const { root, circle } = entranceRoot([{ containerAnimType: 'drawOn', containerAnimDelay: 0, containerAnimDuration: duration }]);
    const points = Array.from({ length: 201 }, (_, i) => [i, 0, 0]);
    circle.add(lineOf(points));
    const prepared = exporter._prepareDrawOnSegments(root, () => {}, fps);
    assert.equal(prepared.segmentParamsList.length, count, `${fps} fps, ${duration} s`);
  }
});

test('a plain line of 101 vertices cut into 20 pieces: neighbouring pieces share one vertex', () => {
  const points = Array.from({ length: 101 }, (_, i) => [Math.cos(i / 10), Math.sin(i / 10), 0]);
  const line = lineOf(points);
  line.position.set(0.5, -1, 0.2);
  line.scale.set(2, 3, 1);
  line.rotation.z = 0.7;
  line.updateMatrix();
  const pieces = exporter._splitLineIntoSegments(line, 20);
  assert.equal(pieces.length, 20);
  pieces.forEach((piece, u) => {
    assert.equal(piece.type, 'Line');
    assert.equal(piece.material, line.material);
    const world = worldPoints(piece);
    assert.equal(world.length, 6);
    world.forEach((p, j) => {
      const expected = new Vector3(...points[5 * u + j]).applyMatrix4(line.matrix);
      assert.ok(p.distanceTo(expected) < 1e-5, `piece ${u} vertex ${j}`);
    });
  });
});

test('short lines are cut along their strokes; zero-length strokes give no piece', () => {
  const plain = exporter._splitLineIntoSegments(lineOf([[0, 0, 0], [1, 0, 0], [1, 1, 0], [1, 1, 0], [0, 1, 0]]), 16);
  assert.equal(plain.length, 12);
  assert.ok(Math.abs(worldPoints(plain[0])[1].x - 0.25) < 1e-6);
  const segments = lineOf([[0, 0, 0], [1, 0, 0], [5, 5, 0], [5, 6, 0], [9, 0, 0], [9, 0, 3]], LineSegments);
  const pieces = exporter._splitLineIntoSegments(segments, 16);
  assert.equal(pieces.length, 18);
  for (const piece of pieces) {
    assert.equal(piece.type, 'LineSegments');
    const [a, b] = worldPoints(piece);
    // No piece joins the end of one segment to the start of the next.
    assert.ok(a.distanceTo(b) <= 0.5 + 1e-6);
  }
  assert.deepEqual(exporter._splitLineIntoSegments(lineOf([[0, 0, 0]]), 16), []);
});

test('rings and discs are cut into sectors that share the material; other meshes give nothing', () => {
  const material = new MeshBasicMaterial();
  const ring = new Mesh(new RingGeometry(0.5, 1, 64, 1, 0.25, Math.PI), material);
  const sectors = exporter._splitMeshRingIntoSectors(ring, 16);
  assert.equal(sectors.length, 16);
  assert.equal(sectors[3].material, material);
  assert.deepEqual(sectors[0].scale.toArray(), [0.001, 0.001, 0.001]);
  const { parameters } = sectors[3].geometry;
  assert.deepEqual([parameters.innerRadius, parameters.outerRadius, parameters.thetaSegments], [0.5, 1, 16]);
  assert.ok(Math.abs(parameters.thetaStart - (0.25 + (3 / 16) * Math.PI)) < 1e-12);
  assert.ok(Math.abs(parameters.thetaLength - Math.PI / 16) < 1e-12);
  const disc = new Mesh(new CircleGeometry(2, 64), material);
  assert.deepEqual(exporter._splitMeshRingIntoSectors(disc, 20), []);
  const discSectors = exporter._splitMeshCircleIntoSectors(disc, 48);
  assert.equal(discSectors.length, 48);
  assert.equal(discSectors[0].geometry.parameters.segments, 6);
  assert.deepEqual(exporter._splitMeshCircleIntoSectors(new Mesh(new SphereGeometry()), 16), []);
});

test('draw-on pieces start evenly over the entrance whatever the easing; whole items at its end', () => {
  for (const easing of EASINGS) {
    const { root, circle } = entranceRoot([{ containerAnimType: 'drawOn', containerAnimDelay: 0.5, containerAnimDuration: 2, containerAnimEasing: easing }]);
    circle.add(lineOf(Array.from({ length: 40 }, (_, i) => [i, 0, 0])));
    const starts = exporter._prepareDrawOnSegments(root, () => {}, 24).segmentParamsList.map((item) => item.startT);
    assert.deepEqual(starts, Array.from({ length: 16 }, (_, i) => 0.5 + i * 0.125), `${easing}`);
  }

  const { root, circle } = entranceRoot([{ containerAnimType: 'drawOn', containerAnimDelay: 0.5, containerAnimDuration: 2, containerAnimEasing: 'easeIn' }]);
  const line = lineOf(Array.from({ length: 40 }, (_, i) => [i, 0, 0]));
  const ball = new Mesh(new SphereGeometry(), new MeshBasicMaterial());
  const child = new Group();
  child._isLayerRoot = true;
  child.scale.set(1, 2, 1);
  line.add(child);
  circle.add(line, ball);
  const prepared = exporter._prepareDrawOnSegments(root, () => {}, 24);
  const pieces = prepared.segmentParamsList.filter((item) => item.childDur > 0);
  assert.equal(pieces.length, 16);
  assert.equal(pieces[0].startT, 0.5);
  assert.equal(pieces[8].startT, 1.5);
  assert.equal(pieces[15].startT, 2.375);
  assert.equal(pieces[15].childDur, 2 / 16);
  const whole = prepared.segmentParamsList.filter((item) => item.childDur === 0);
  assert.deepEqual(whole.map((item) => [item.obj, item.startT]), [[ball, 2.5]]);
  assert.equal(prepared.effectiveDuration, 2.5);
  assert.deepEqual(prepared.hiddenLineObjects, [line]);
  assert.deepEqual(prepared.childLayerCompensations, [{ node: child, scaleX: 1000, scaleY: 2000, scaleZ: 1000 }]);

  prepared.animate(1.5);
  assert.deepEqual(line.scale.toArray(), [0.001, 0.001, 0.001]);
  assert.equal(pieces[8].obj.scale.x, 1);
  assert.ok(Math.abs(pieces[9].obj.scale.x - 0.001) < 1e-12);
  assert.ok(Math.abs(ball.scale.x - 0.001) < 1e-12);
  prepared.animate(2.5);
  assert.equal(ball.scale.x, 1);

  assert.equal(circle.children.length, 2 + 16);
  prepared.restore();
  assert.deepEqual(circle.children, [line, ball]);
});

test('a drawn-on preset circle is exported with step tracks and its rest pose holds the pieces only until restore', async (t) => {
  t.mock.method(console, 'log', () => {});
  const config = presetDocument('runic');
  config.layers[0].containerAnimation = { ...config.layers[0].containerAnimation, type: 'drawOn', duration: 1 };
  const root = new ArcanixAssembler().assemble(config);
  let countBefore = 0;
  root.traverse(() => (countBefore += 1));
  let clips;
  let countDuring = 0;
  const gltf = {
    parse(input, onDone, onError, options) {
      clips = options.animations;
      input.traverse(() => (countDuring += 1));
      onDone(new ArrayBuffer(12));
    },
  };
  await new AnimationExporter(gltf).exportGLB(root, { duration: 0.5, fps: 24 });
  const drawOn = clips.find((clip) => clip.name === 'DrawOn_Action');
  assert.ok(drawOn.duration >= 1);
  assert.ok(drawOn.tracks.some((track) => track.getInterpolation() === InterpolateDiscrete && track.times.length === 2));
  assert.ok(drawOn.tracks.some((track) => track.times.length === 1), 'the first piece is shown from the start');
  const full = clips.find((clip) => clip.name === 'FullAction');
  assert.ok(full.tracks.some((track) => track.getInterpolation() === InterpolateDiscrete));
  assert.ok(countDuring > countBefore);
  let countAfter = 0;
  root.traverse(() => (countAfter += 1));
  assert.ok(countAfter < countDuring);
});
