import test from 'node:test';
import assert from 'node:assert/strict';
import {
  AdditiveBlending,
  BufferGeometry,
  DoubleSide,
  Group,
  Line,
  LineBasicMaterial,
  LineLoop,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  NormalBlending,
  Vector3,
} from 'three';
import { applyWindowsCompatibility, createCompatMeshFromLine } from '../../web/model-export/ribbons.js';
import { assemble, band, circle, doc, layer, layerObject } from '../assembler/fixtures.js';

const v = (x, y, z = 0) => new Vector3(x, y, z);

function line(points, Kind = Line, color = 0x44aaff) {
  const material = new LineBasicMaterial({ color, transparent: true, opacity: 0.3, blending: AdditiveBlending });
  return new Kind(new BufferGeometry().setFromPoints(points), material);
}

function polygon(sides, radius = 1) {
  const points = [];
  for (let i = 0; i <= sides; i += 1) {
    const a = (i / sides) * 2 * Math.PI;
    points.push(v(Math.cos(a) * radius, Math.sin(a) * radius));
  }
  return points;
}

const counts = (ribbon) => ({
  vertices: ribbon.geometry.getAttribute('position').count,
  triangles: ribbon.geometry.index.count / 3,
});

function nodesOf(root, test) {
  const found = [];
  root.traverse((node) => {
    if (test(node)) found.push(node);
  });
  return found;
}

test('ribbon sizes: one quad of two triangles for every drawn segment', () => {
  const cases = [
    { name: 'closed hexagon outline (7 points)', object: line(polygon(6)), quads: 6 },
    { name: 'line-segment list of 10 points', object: line(polygon(9), LineSegments), quads: 5 },
    { name: 'line-segment list of 11 points', object: line(polygon(10), LineSegments), quads: 5 },
    { name: 'two points', object: line([v(0, 0), v(1, 0)]), quads: 1 },
    { name: 'a zero-length step inside', object: line([v(0, 0), v(1, 0), v(1, 0), v(1, 1)]), quads: 2 },
  ];
  for (const { name, object, quads } of cases) {
    assert.deepEqual(counts(createCompatMeshFromLine(object)), { vertices: 4 * quads, triangles: 2 * quads }, name);
  }
});

test('no ribbon without usable points', () => {
  const cases = [
    ['no position attribute', new Line(new BufferGeometry(), new LineBasicMaterial())],
    ['one point', line([v(0, 0)])],
    ['points that differ only in Z', line([v(0.5, 0.5, 0), v(0.5, 0.5, 1), v(0.5, 0.5, 2)])],
    ['a segment shorter than a millionth', line([v(0, 0), v(5e-7, 0)])],
  ];
  for (const [name, object] of cases) assert.equal(createCompatMeshFromLine(object), null, name);
});

test('a ribbon lies 0.004 to each side of its segment in the XY plane and keeps each end’s Z', () => {
  const ribbon = createCompatMeshFromLine(line([v(1, 2, 0.5), v(1, 5, 0.7)]));
  const p = ribbon.geometry.getAttribute('position');
  const got = [0, 1, 2, 3].map((i) => [p.getX(i), p.getY(i), p.getZ(i)]);
  // The segment runs along +Y, so its left normal is -X.
  const expected = [
    [0.996, 2, 0.5],
    [1.004, 2, 0.5],
    [0.996, 5, 0.7],
    [1.004, 5, 0.7],
  ];
  got.forEach((point, i) => point.forEach((value, k) => assert.ok(Math.abs(value - expected[i][k]) < 1e-6, `${i}[${k}]`)));
  assert.deepEqual(Array.from(ribbon.geometry.index.array), [0, 1, 2, 2, 1, 3]);
});

test('a ribbon faces +Z with its normals computed, whichever way the segment runs', () => {
  for (const [a, b] of [
    [v(0, 0), v(1, 0)],
    [v(1, 0), v(0, 0)],
    [v(0, 0), v(-0.3, 0.7)],
  ]) {
    const { geometry } = createCompatMeshFromLine(line([a, b]));
    const p = geometry.getAttribute('position');
    const index = geometry.index.array;
    for (let t = 0; t < index.length; t += 3) {
      const [i, j, k] = [index[t], index[t + 1], index[t + 2]];
      const e1 = v(p.getX(j) - p.getX(i), p.getY(j) - p.getY(i));
      const e2 = v(p.getX(k) - p.getX(i), p.getY(k) - p.getY(i));
      assert.ok(e1.cross(e2).z > 0, 'counter-clockwise seen from +Z');
    }
    const normals = geometry.getAttribute('normal');
    assert.ok(normals, 'normals are computed');
    for (let i = 0; i < normals.count; i += 1) assert.ok(Math.abs(normals.getZ(i) - 1) < 1e-6);
  }
});

test('the ribbon glows in the line’s colour, opaque whatever the line’s opacity', () => {
  const source = line([v(0, 0), v(1, 0)], Line, 0xff3366);
  source.name = 'rim';
  const ribbon = createCompatMeshFromLine(source);
  assert.ok(ribbon instanceof Mesh);
  assert.equal(ribbon.name, 'rim_compat');
  const m = ribbon.material;
  assert.ok(m instanceof MeshStandardMaterial);
  assert.equal(m.color.getHex(), 0x000000);
  assert.equal(m.emissive.getHex(), 0xff3366);
  assert.notEqual(m.emissive, source.material.color);
  assert.equal(m.emissiveIntensity, 1.5);
  assert.equal(m.metalness, 0);
  assert.equal(m.roughness, 1);
  assert.equal(m.transparent, false);
  assert.equal(m.opacity, 1);
  assert.equal(m.side, DoubleSide);
  assert.equal(m.depthWrite, true);
  assert.equal(m.blending, NormalBlending);

  for (const opacity of [0, 0.3, 0.99, 1]) {
    source.material.opacity = opacity;
    const { transparent, opacity: written, depthWrite } = createCompatMeshFromLine(source).material;
    assert.deepEqual([transparent, written, depthWrite], [false, 1, true], `line opacity ${opacity}`);
  }

  const bare = line([v(0, 0), v(1, 0)]);
  bare.material = null;
  const white = createCompatMeshFromLine(bare);
  assert.equal(white.name, 'line_compat');
  assert.equal(white.material.emissive.getHex(), 0xffffff);
  const listed = line([v(0, 0), v(1, 0)]);
  listed.material = [new LineBasicMaterial({ color: 0x00ff00 }), new LineBasicMaterial({ color: 0xff0000 })];
  assert.equal(createCompatMeshFromLine(listed).material.emissive.getHex(), 0x00ff00);
});

test('lines are replaced in place by ribbons in their pose, and the undo gives the old children back in order', () => {
  const first = line([v(0, 0), v(1, 0)]);
  first.position.set(1, 2, 3);
  first.rotation.set(0.3, 0.2, 0.1);
  first.scale.set(2, 3, 4);
  const mesh = new Mesh();
  const second = line([v(0, 0), v(0, 1)], LineSegments);
  const dud = line([v(0, 0)]);
  const parent = new Group().add(first, mesh, second, dud);
  const root = new Group().add(parent);

  const undo = applyWindowsCompatibility(root);

  assert.equal(nodesOf(root, (n) => n.isLine).length, 0, 'no line is left');
  assert.equal(parent.children[0], mesh);
  const [r1, r2] = parent.children.slice(1);
  assert.equal(parent.children.length, 3, 'the line without points leaves no ribbon');
  assert.ok(r1.isMesh && r2.isMesh);
  assert.ok(r1.position.equals(first.position));
  assert.ok(r1.quaternion.equals(first.quaternion));
  assert.ok(r1.scale.equals(first.scale));
  first.updateMatrix();
  assert.ok(r1.matrixWorld.equals(first.matrix), 'its world matrix is current');

  undo();

  assert.deepEqual(parent.children, [first, mesh, second, dud]);
  for (const child of parent.children) assert.equal(child.parent, parent);
  assert.equal(r1.parent, null);
  assert.equal(r2.parent, null);
});

test('a ribbon already taken out is left alone, and a shortened child list takes its line at the end', () => {
  const a = line([v(0, 0), v(1, 0)]);
  const b = line([v(0, 0), v(1, 0)]);
  const keep = new Mesh();
  const parent = new Group().add(keep, a, b);
  const undo = applyWindowsCompatibility(new Group().add(parent));
  parent.clear();
  undo();
  assert.deepEqual(parent.children, [a, b]);
});

test('a line layer with a child layer: the child hangs below the ribbon, which moves as the line, until the undo brings both back', () => {
  const child = band({ id: 'child' });
  const shape = layer('Shape', 'Pentagram', { radius: 0.5, points: 5, step: 2 }, { id: 'star', children: [child] });
  const { root } = assemble(doc([circle([shape], { id: 'c' })]));
  const star = layerObject(root, 'star');
  const childObject = layerObject(root, 'child');
  assert.ok(star.isLine, 'fixture: the star layer is a line');
  const circleObject = layerObject(root, 'c');
  const order = [...circleObject.children];

  const undo = applyWindowsCompatibility(root);
  assert.equal(nodesOf(root, (n) => n.isLine).length, 0);
  const [ribbon] = nodesOf(root, (n) => n.name.endsWith('_compat'));
  assert.ok(ribbon && ribbon.parent === circleObject);
  assert.deepEqual(nodesOf(root, (n) => n.userData.layerId === 'child'), [childObject]);
  assert.equal(childObject.parent, ribbon);
  star.rotation.z = 0.6;
  star.scale.set(2, 2, 2);
  assert.ok(ribbon.quaternion.equals(star.quaternion) && ribbon.scale.equals(star.scale), 'the ribbon follows the line');

  undo();
  assert.deepEqual(circleObject.children, order);
  assert.equal(star.parent, circleObject);
  assert.equal(childObject.parent, star);
  assert.equal(nodesOf(root, (n) => n.name.endsWith('_compat')).length, 0);
});

test('a line below a line: its ribbon hangs below the outer ribbon, and a line without a ribbon leaves a group for its children; a line loop is no line here', () => {
  const inner = line([v(0, 0), v(0, 1)]);
  const outer = line([v(0, 0), v(1, 0)]);
  outer.add(inner);
  const loop = line([v(0, 0), v(1, 0), v(1, 1)], LineLoop);
  const flat = line([v(0, 0, 0), v(0, 0, 1)]);
  const underFlat = new Mesh();
  flat.add(underFlat);
  const root = new Group().add(outer, loop, new Mesh(new BufferGeometry(), new MeshBasicMaterial()), flat);
  const undo = applyWindowsCompatibility(root);
  // Only plain lines and line-segment lists count.
  assert.equal(outer.parent, null);
  assert.equal(inner.parent, null);
  assert.equal(outer.children.length, 0);
  const outerRibbon = root.children.find((n) => n.isMesh && n.name === 'line_compat');
  assert.ok(outerRibbon.children.length === 1 && outerRibbon.children[0].isMesh, 'the inner ribbon hangs below the outer one');
  assert.equal(loop.parent, root);
  assert.ok(underFlat.parent.isGroup && underFlat.parent.parent === root, 'the child of a line without a ribbon stays');
  undo();
  assert.deepEqual(outer.children, [inner]);
  assert.equal(inner.parent, outer);
  assert.equal(root.children[0], outer);
  assert.deepEqual(flat.children, [underFlat]);
  assert.equal(root.children.length, 4);
  assert.equal(root.children[3], flat);
});

test('an assembled figure with rune rings holds no line after the conversion and all of them after the undo', () => {
  const { root } = assemble(
    doc([circle([layer('Rune', 'Ring', { radius: 0.9, count: 6 }), band({}, { dashed: true }), band()])]),
  );
  const lines = nodesOf(root, (n) => n.isLine);
  assert.ok(lines.length > 6);
  const undo = applyWindowsCompatibility(root);
  assert.equal(nodesOf(root, (n) => n.isLine).length, 0);
  undo();
  assert.deepEqual(nodesOf(root, (n) => n.isLine), lines);
  assert.equal(nodesOf(root, (n) => n.name.endsWith('_compat')).length, 0);
});
