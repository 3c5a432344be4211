import test from 'node:test';
import assert from 'node:assert/strict';
import {
  AdditiveBlending,
  BufferGeometry,
  Color,
  DoubleSide,
  FrontSide,
  Group,
  Line,
  LineBasicMaterial,
  LineDashedMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  NormalBlending,
  Vector3,
} from 'three';
import { MaterialModifier } from '../../web/model-export/material-modifier.js';
import { assemble, band, circle, doc, layer, layerObject, mask } from '../assembler/fixtures.js';

const prepare = (root) => new MaterialModifier().prepareForExport(root);

function nodesOf(root, test) {
  const found = [];
  root.traverse((node) => {
    if (test(node)) found.push(node);
  });
  return found;
}

const allMaterials = (root) => nodesOf(root, (n) => n.material).flatMap((n) => [n.material].flat());

function glowMesh(color = 0x33cc99, opacity = 0.6) {
  return new Mesh(
    new BufferGeometry(),
    new MeshBasicMaterial({ color, opacity, transparent: true, blending: AdditiveBlending, depthWrite: false, side: DoubleSide }),
  );
}

test('the drop target and mask discs leave the figure; masked layers stay whole and unmasked', async () => {
  const masked = band({ id: 'masked', maskEnabled: true, maskMode: 'include' });
  const { root } = assemble(doc([circle([mask({ id: 'm' }), masked], { id: 'c' })]));
  assert.equal(nodesOf(root, (n) => n.userData.isDropTarget).length, 1);
  assert.ok(layerObject(root, 'masked').material.stencilWrite, 'fixture masks the band');

  await prepare(root);

  assert.equal(nodesOf(root, (n) => n.userData.isDropTarget).length, 0);
  assert.equal(nodesOf(root, (n) => n.userData.layerId === 'm').length, 0);
  const bandMaterial = layerObject(root, 'masked').material;
  assert.ok(bandMaterial.isMeshStandardMaterial);
  assert.equal(bandMaterial.stencilWrite, false);
  assert.ok(allMaterials(root).every((m) => m.stencilWrite === false));
});

test('whatever hangs below a mask disc leaves with it', async () => {
  const { root } = assemble(doc([circle([mask({ id: 'm', children: [band({ id: 'under' })] })])]));
  await prepare(root);
  assert.equal(nodesOf(root, (n) => n.userData.layerId === 'under').length, 0);
});

test('a glowing mesh gets a black standard material that emits twice its colour', async () => {
  const mesh = glowMesh(0x33cc99, 0.6);
  mesh.material.name = 'ring';
  const old = mesh.material;
  const root = new Group().add(mesh);
  await prepare(root);

  const m = mesh.material;
  assert.ok(m instanceof MeshStandardMaterial);
  assert.notEqual(m, old);
  assert.equal(m.name, 'ring');
  assert.equal(m.color.getHex(), 0x000000);
  assert.equal(m.emissive.getHex(), 0x33cc99);
  assert.equal(m.emissiveIntensity, 2);
  assert.equal(m.transparent, true);
  assert.equal(m.opacity, 0.6);
  assert.equal(m.side, DoubleSide);
  assert.equal(m.depthWrite, false);
  assert.equal(m.blending, NormalBlending);
  assert.equal(m.roughness, new MeshStandardMaterial().roughness);
  assert.equal(m.metalness, new MeshStandardMaterial().metalness);
  // The generator's material is left as it was.
  assert.equal(old.blending, AdditiveBlending);
  assert.equal(old.color.getHex(), 0x33cc99);
  assert.notEqual(m.emissive, old.color);
});

test('mesh materials: which are replaced and which are kept', async () => {
  const cases = [
    { name: 'transparent, normal blending', material: new MeshBasicMaterial({ transparent: true }), replaced: true },
    { name: 'opaque, additive', material: new MeshBasicMaterial({ blending: AdditiveBlending }), replaced: true },
    { name: 'opaque, normal', material: new MeshBasicMaterial(), replaced: false },
    { name: 'already standard', material: new MeshStandardMaterial({ transparent: true }), replaced: false },
  ];
  for (const { name, material, replaced } of cases) {
    const mesh = new Mesh(new BufferGeometry(), material);
    await prepare(new Group().add(mesh));
    assert.equal(mesh.material !== material, replaced, name);
  }
});

test('an unnamed effect material is named EffectMaterial, and a material list keeps its length and order', async () => {
  const kept = new MeshBasicMaterial();
  const mesh = new Mesh(new BufferGeometry(), [glowMesh(0xff0000).material, kept, glowMesh(0x0000ff).material]);
  await prepare(new Group().add(mesh));
  assert.equal(mesh.material.length, 3);
  assert.equal(mesh.material[0].emissive.getHex(), 0xff0000);
  assert.equal(mesh.material[0].name, 'EffectMaterial');
  assert.equal(mesh.material[1], kept);
  assert.equal(mesh.material[2].emissive.getHex(), 0x0000ff);
});

test('particles that shared one material each get a material of their own', async () => {
  const shared = glowMesh().material;
  const root = new Group();
  for (let i = 0; i < 100; i += 1) root.add(new Mesh(new BufferGeometry(), shared));
  await prepare(root);
  const materials = root.children.map((mesh) => mesh.material);
  assert.equal(new Set(materials).size, 100);
  assert.ok(materials.every((m) => m.name === 'EffectMaterial' && m.isMeshStandardMaterial));
  assert.equal(shared.blending, AdditiveBlending);
});

test('an additive line becomes a normally blended line of the same colour and opacity', async () => {
  const old = new LineBasicMaterial({ color: 0xff8800, opacity: 0.7, transparent: true, blending: AdditiveBlending, side: DoubleSide });
  const line = new Line(new BufferGeometry().setFromPoints([new Vector3(), new Vector3(1, 0, 0)]), old);
  const unset = new LineBasicMaterial({ blending: AdditiveBlending });
  unset.side = undefined;
  unset.opacity = undefined;
  const segments = new LineSegments(new BufferGeometry(), unset);
  const normal = new LineBasicMaterial();
  const plain = new Line(new BufferGeometry(), normal);
  await prepare(new Group().add(line, segments, plain));

  const m = line.material;
  assert.ok(m instanceof LineBasicMaterial);
  assert.notEqual(m, old);
  assert.equal(m.name, '');
  assert.equal(m.color.getHex(), 0xff8800);
  assert.equal(m.opacity, 0.7);
  assert.equal(m.transparent, true);
  assert.equal(m.blending, NormalBlending);
  assert.equal(m.depthWrite, false);
  assert.equal(m.side, DoubleSide);
  assert.equal(old.blending, AdditiveBlending);

  assert.equal(segments.material.opacity, 1);
  assert.equal(segments.material.side, DoubleSide);
  assert.equal(plain.material, normal, 'a normally blended line keeps its material');
});

function dashedLine(points, options = {}) {
  const material = new LineDashedMaterial({
    color: 0x00ffff,
    opacity: 0.8,
    transparent: true,
    blending: AdditiveBlending,
    dashSize: 0.1,
    gapSize: 0.05,
    ...options,
  });
  const line = new Line(new BufferGeometry().setFromPoints(points), material);
  line.computeLineDistances();
  return line;
}

test('a dashed line is replaced by a line-segment list of its dashes in its pose', async () => {
  const line = dashedLine([new Vector3(0, 0, 0), new Vector3(1, 0, 0)]);
  line.name = 'dashes';
  line.userData = { layerId: 'd', note: { deep: true } };
  line.position.set(1, 2, 3);
  line.rotation.set(0.1, 0.2, 0.3);
  line.scale.set(2, 2, 2);
  line.renderOrder = 10011;
  line.visible = false;
  const child = new Group();
  line.add(child);
  const before = new Mesh();
  const after = new Mesh();
  const root = new Group().add(before, line, after);

  await prepare(root);

  assert.equal(line.parent, null);
  assert.equal(child.parent, line, 'the line takes its children out with it');
  assert.deepEqual(root.children.slice(0, 2), [before, after]);
  const dashes = root.children[2];
  assert.ok(dashes instanceof LineSegments);
  assert.equal(dashes.name, 'dashes');
  assert.deepEqual(dashes.userData, line.userData);
  assert.notEqual(dashes.userData, line.userData);
  assert.equal(dashes.userData.note, line.userData.note, 'a shallow copy');
  assert.ok(dashes.position.equals(line.position));
  assert.ok(dashes.quaternion.equals(line.quaternion));
  assert.ok(dashes.scale.equals(line.scale));
  assert.equal(dashes.renderOrder, 10011);
  assert.equal(dashes.visible, false);
  assert.equal(dashes.children.length, 0);
  assert.equal(dashes.geometry.getAttribute('position').count, 14, 'seven dashes over a length of 1');

  const m = dashes.material;
  assert.ok(m instanceof LineBasicMaterial && !m.isLineDashedMaterial);
  assert.equal(m.color.getHex(), 0x00ffff);
  assert.equal(m.opacity, 0.8);
  assert.equal(m.transparent, true);
  assert.equal(m.blending, NormalBlending);
  assert.equal(m.depthWrite, false);
  assert.equal(m.side, FrontSide);
});

test('a dashed line without points stays as a solid line with the replacement material', async () => {
  const line = new Line(new BufferGeometry(), new LineDashedMaterial({ blending: AdditiveBlending, color: 0x123456 }));
  const root = new Group().add(line);
  await prepare(root);
  assert.equal(line.parent, root);
  assert.ok(line.material instanceof LineBasicMaterial && !line.material.isLineDashedMaterial);
  assert.equal(line.material.color.getHex(), 0x123456);
  assert.equal(line.material.blending, NormalBlending);
});

test('a dashed line among other materials is baked from its first material', async () => {
  const first = new LineBasicMaterial({ color: 0xff0000, opacity: 0.5, blending: AdditiveBlending });
  const line = new Line(new BufferGeometry().setFromPoints([new Vector3(), new Vector3(1, 0, 0)]), [
    first,
    new LineDashedMaterial({ dashSize: 0.3, gapSize: 0.2 }),
  ]);
  const root = new Group().add(line);
  await prepare(root);
  const [dashes] = root.children;
  assert.ok(dashes.isLineSegments);
  assert.equal(dashes.material.color.getHex(), 0xff0000);
  assert.equal(dashes.material.opacity, 0.5);
  // The first material has no dash size: the defaults 0.1 and 0.05 apply.
  assert.equal(dashes.geometry.getAttribute('position').count, 14);
});

test('a dashed ring of an assembled figure is written as dashes and loses its child layers', async () => {
  const child = band({ id: 'child' });
  const dashed = band({ id: 'dashed', children: [child] }, { dashed: true, dashSize: 0.1, gapSize: 0.05 });
  const { root } = assemble(doc([circle([dashed])]));
  assert.ok(layerObject(root, 'dashed').material.isLineDashedMaterial, 'fixture makes a dashed line');
  await prepare(root);
  const dashes = layerObject(root, 'dashed');
  assert.ok(dashes.isLineSegments);
  assert.equal(nodesOf(root, (n) => n.userData.layerId === 'child').length, 0);
  assert.equal(nodesOf(root, (n) => n.material && n.material.isLineDashedMaterial).length, 0);
});

test('an opaque circle background becomes a solid disc of its colour; a half-transparent one glows', async () => {
  const solid = circle([band()], { id: 'solid', circleBackground: { enabled: true, color: '#204080', opacity: 1 } });
  const glass = circle([band()], { id: 'glass', circleBackground: { enabled: true, color: '#806020', opacity: 0.5 } });
  const { root } = assemble(doc([solid, glass]));
  const background = (id) => layerObject(root, id).children.find((n) => n.userData.isCircleBackground);
  const generated = background('solid').material;

  await prepare(root);

  const s = background('solid').material;
  assert.ok(s.isMeshStandardMaterial);
  assert.equal(s.color.getHexString(), new Color('#204080').getHexString());
  assert.equal(s.emissive.getHex(), 0x000000);
  assert.equal(s.emissiveIntensity, 0);
  assert.equal(s.transparent, false);
  assert.equal(s.opacity, 1);
  assert.equal(s.depthWrite, true);
  assert.ok(generated.isMeshBasicMaterial && generated.transparent, 'the generated material is untouched');

  const g = background('glass').material;
  assert.equal(g.color.getHex(), 0x000000);
  assert.equal(g.emissive.getHexString(), new Color('#806020').getHexString());
  assert.equal(g.emissiveIntensity, 2);
  assert.equal(g.transparent, true);
  assert.equal(g.opacity, 0.5);
});

function describe(root) {
  const rows = [];
  root.traverse((n) => {
    const materials = n.material ? [n.material].flat() : [];
    rows.push({
      type: n.type,
      layerId: n.userData.layerId,
      materials: materials.map((m) => [m.type, m.color?.getHex(), m.emissive?.getHex(), m.opacity, m.transparent, m.blending]),
    });
  });
  return rows;
}

test('preparing a prepared figure changes nothing further', async () => {
  const { root } = assemble(
    doc([
      circle(
        [
          mask(),
          band({ maskEnabled: true }),
          band({}, { dashed: true }),
          layer('Effect', 'Particles', { radius: 1, count: 5, size: 0.02 }),
          layer('Rune', 'Ring', { radius: 0.9, count: 4 }),
        ],
        { circleBackground: { enabled: true, color: '#ff0000', opacity: 1 } },
      ),
      circle([band()], { circleBackground: { enabled: true, color: '#00ff00', opacity: 0.5 } }),
    ]),
  );
  await prepare(root);
  const once = describe(root);
  const objects = nodesOf(root, () => true);
  const materials = allMaterials(root);
  await prepare(root);
  assert.deepEqual(describe(root), once);
  assert.deepEqual(allMaterials(root), materials, 'not even replaced by equal copies');
  assert.deepEqual(nodesOf(root, () => true), objects);
  assert.ok(allMaterials(root).every((m) => m.blending !== AdditiveBlending && !m.isMeshBasicMaterial));
});

test('an object without a material is left alone', async () => {
  const mesh = new Mesh(new BufferGeometry());
  mesh.material = null;
  const line = new Line(new BufferGeometry());
  line.material = null;
  const root = new Group().add(mesh, line);
  await assert.doesNotReject(prepare(root));
  assert.deepEqual(root.children, [mesh, line]);
  assert.equal(mesh.material, null);
});

test('the modifier answers through a promise and keeps nothing between figures', async () => {
  const modifier = new MaterialModifier();
  const first = new Group().add(glowMesh(0xff0000));
  const second = new Group().add(glowMesh(0x00ff00));
  const pending = modifier.prepareForExport(first);
  assert.ok(pending instanceof Promise);
  assert.equal(await pending, undefined);
  await modifier.prepareForExport(second);
  assert.equal(second.children[0].material.emissive.getHex(), 0x00ff00);
  assert.deepEqual(Object.keys(modifier), []);
});
