import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { disposeObjectTree } from '../../web/viewer/dispose.js';
import { releaseSceneGraph, updateSelectionHighlight } from '../../web/viewer/index.js';
import { MaterialModifier } from '../../web/model-export/index.js';
import { applyVisibilityBoostToScene } from '../../web/export/visibility-boost.js';
import { writeOutRepeats } from '../support/written-out.js';
import { band, circle, doc, layer, layerObjects } from './fixtures.js';

const materialsOf = (node) => (Array.isArray(node.material) ? node.material : node.material ? [node.material] : []);

// Everything a reader of the tree sees of one node, in walk order.
function describe(root) {
  const nodes = [];
  root.traverse((node) => {
    nodes.push({
      type: node.type,
      name: node.name,
      children: node.children.length,
      layerRoot: node._isLayerRoot === true,
      userData: JSON.stringify(node.userData, (key, value) => (key === '_animStates' ? value.length : value)),
      position: node.position.toArray(),
      quaternion: node.quaternion.toArray(),
      scale: node.scale.toArray(),
      visible: node.visible,
      renderOrder: node.renderOrder,
      drawRange: node.geometry ? [node.geometry.drawRange.start, node.geometry.drawRange.count] : null,
      positions: node.geometry?.getAttribute('position') ? Array.from(node.geometry.getAttribute('position').array) : null,
      materials: materialsOf(node).map((m) => ({
        type: m.type,
        color: m.color?.getHexString(),
        opacity: m.opacity,
        transparent: m.transparent,
        blending: m.blending,
        stencil: [m.stencilWrite, m.stencilRef, m.stencilFunc, m.colorWrite],
      })),
    });
  });
  return nodes;
}

function distinct(objects, pick) {
  return new Set(objects.flatMap((object) => {
    const found = [];
    object.traverse((node) => {
      if (node.userData.layerId === undefined || node === object) found.push(...pick(node));
    });
    return found;
  })).size;
}

const geometries = (node) => (node.geometry ? [node.geometry] : []);

// The copies of the layer draw with one material.
function assertOneMaterial(root, id) {
  const copies = layerObjects(root, id);
  const own = copies.map((copy) => {
    let found = null;
    copy.traverse((node) => {
      found ??= node.material ?? null;
    });
    return found;
  });
  assert.ok(copies.length > 1, id);
  assert.equal(new Set(own).size, 1, `the copies of ${id} share one material`);
}

// Rings, fills, lines and glyphs, repeated and nested, under a circle of its own opacity.
function repeatedFigure() {
  const inner = layer('Shape', 'Polygon', { radius: 0.2, sides: 6, fillOpacity: 0.4 }, { id: 'fill', repeat: { count: 3, radius: 0.3 } });
  const outer = band({ id: 'ring', repeat: { count: 4, radius: 1, rotateToTangent: true }, children: [inner] });
  const runes = layer('Rune', 'Box', { radius: 1.2, count: 6 }, { id: 'runes', repeat: { count: 2, radius: 0.1, startAngle: 0.5 } });
  return doc([circle([outer, runes], { id: 'c', opacity: 0.5 })]);
}

test('the copies of a repeated layer share one geometry and one material, and the tree is the one its copies written out give', () => {
  const config = repeatedFigure();
  const shared = new ArcanixAssembler().assemble(config);
  const apart = new ArcanixAssembler().assemble(writeOutRepeats(config));
  assert.deepEqual(describe(shared), describe(apart));

  const rings = layerObjects(shared, 'ring');
  const fills = layerObjects(shared, 'fill');
  assert.deepEqual([rings.length, fills.length], [4, 12]);
  assert.equal(new Set(rings.map((ring) => ring.geometry)).size, 1, 'one ring geometry');
  assert.equal(new Set(rings.map((ring) => ring.material)).size, 1, 'one ring material');
  for (const part of [0, 1]) {
    assert.equal(new Set(fills.map((fill) => fill.children[part].geometry)).size, 1, `one geometry for part ${part} of the fills`);
    assert.equal(new Set(fills.map((fill) => fill.children[part].material)).size, 1, `one material for part ${part} of the fills`);
  }
  const runes = layerObjects(shared, 'runes');
  assert.equal(distinct(runes, geometries), distinct([runes[0]], geometries), 'the second rune copy adds no geometry');
  assert.notEqual(rings[0].children[0], rings[1].children[0], 'every copy has children of its own');
});

// Every kind of animation that writes a material or a draw range, on repeated layers inside
// repeated circles.
function animatedFigure() {
  const flicker = { flickerEnabled: true, flickerSpeed: 3, flickerIntensity: 0.7 };
  const expand = { expandFadeEnabled: true, expandDuration: 1.5, expandPhase: 0.25 };
  const twice = (extra = {}) => ({ repeat: { count: 2, radius: 0.4 }, ...extra });
  const fading = circle(
    [
      band({ id: 'flickering', repeat: { count: 3, radius: 0.5 }, animation: flicker }),
      layer('Effect', 'LightPillar', { height: 1 }, { id: 'pillar', ...twice() }),
      layer('Effect', 'RisingOrbs', { count: 3 }, { id: 'orbs', ...twice({ children: [band({ id: 'orb-child', ...twice() })] }) }),
      layer('Shape', 'Polygon', { radius: 0.3, sides: 5, fillOpacity: 0.6 }, {
        id: 'expanding',
        ...twice({ animation: expand, children: [band({ id: 'expanding-child', ...twice({ animation: flicker }) })] }),
      }),
    ],
    { id: 'fading', repeat: { count: 2, radius: 2 }, containerAnimation: { type: 'fadeIn', duration: 1, delay: 0.2 } },
  );
  const drawn = circle([layer('Shape', 'Hexagram', { radius: 0.5 }, { id: 'star', repeat: { count: 3, radius: 0.2 } })], {
    id: 'drawn',
    containerAnimation: { type: 'drawOn', duration: 1 },
  });
  const still = circle([band({ id: 'plain', repeat: { count: 3, radius: 0.7 }, animation: expand })], { id: 'still', opacity: 0.8 });
  return doc([fading, drawn, still]);
}

test('opacity animations, entrances and the highlight show every copy as its own copy would be shown', () => {
  const config = animatedFigure();
  const shared = new ArcanixAssembler().assemble(config);
  const apart = new ArcanixAssembler().assemble(writeOutRepeats(config));
  const viewerOf = (root) => ({ scene: new THREE.Scene(), currentCircle: root, highlight: null });
  const viewers = [viewerOf(shared), viewerOf(apart)];
  for (const id of ['flickering', 'pillar', 'orbs', 'expanding', 'expanding-child', 'star', 'plain']) assertOneMaterial(shared, id);
  for (const t of [0, 0.1, 0.45, 0.9, 1.3, 2.75, 4.1]) {
    shared.userData.onAnimate(t);
    apart.userData.onAnimate(t);
    for (const id of ['flickering', 'orbs', 'expanding-child']) {
      for (const viewer of viewers) updateSelectionHighlight(viewer, id);
      assert.deepEqual(viewers[0].highlight.box, viewers[1].highlight.box, `highlight of ${id} at ${t}`);
    }
    assert.deepEqual(describe(shared), describe(apart), `at ${t}`);
  }
});

test('a transparent capture\'s visibility boost raises each shared material once, as each copy\'s own', () => {
  const config = repeatedFigure();
  const shared = new ArcanixAssembler().assemble(config);
  const apart = new ArcanixAssembler().assemble(writeOutRepeats(config));
  assertOneMaterial(shared, 'ring');
  for (const root of [shared, apart]) applyVisibilityBoostToScene(root, 'strong', true);
  assert.deepEqual(describe(shared), describe(apart));
});

test('the model export gives every copy a replacement material of its own and leaves the shared one as it was', async () => {
  const root = new ArcanixAssembler().assemble(doc([circle([band({ id: 'ring', repeat: { count: 3, radius: 1 } })])]));
  const rings = layerObjects(root, 'ring');
  assertOneMaterial(root, 'ring');
  const sharedMaterial = rings[0].material;
  const before = { type: sharedMaterial.type, opacity: sharedMaterial.opacity, colour: sharedMaterial.color.getHex() };
  await new MaterialModifier().prepareForExport(root);
  assert.equal(new Set(rings.map((ring) => ring.material)).size, 3);
  for (const ring of rings) assert.equal(ring.material.type, 'MeshStandardMaterial');
  rings[0].material.opacity = 0.1;
  assert.ok(rings.slice(1).every((ring) => ring.material.opacity === before.opacity), 'a copy\'s replacement is its own');
  assert.deepEqual({ type: sharedMaterial.type, opacity: sharedMaterial.opacity, colour: sharedMaterial.color.getHex() }, before);
});

function watchReleases(root) {
  const released = new Map();
  root.traverse((node) => {
    for (const resource of [node.geometry, ...materialsOf(node)]) {
      if (!resource || released.has(resource)) continue;
      released.set(resource, 0);
      resource.addEventListener('dispose', () => released.set(resource, released.get(resource) + 1));
    }
  });
  return released;
}

test('a shared geometry and material are released once, and only when their last user goes', () => {
  const root = new ArcanixAssembler().assemble(doc([circle([band({ id: 'ring', repeat: { count: 3, radius: 1 } })])]));
  const released = watchReleases(root);
  const rings = layerObjects(root, 'ring');
  const { geometry, material } = rings[0];
  disposeObjectTree(rings[0]);
  disposeObjectTree(rings[1]);
  assert.deepEqual([released.get(geometry), released.get(material)], [0, 0], 'two copies gone, one left');
  disposeObjectTree(rings[2]);
  assert.deepEqual([released.get(geometry), released.get(material)], [1, 1]);
});

test('releasing a scene graph of shared copies, as a rebuild or a capture does, releases each resource exactly once', () => {
  const root = new ArcanixAssembler().assemble(repeatedFigure());
  const released = watchReleases(root);
  const viewer = { scene: new THREE.Scene(), currentCircle: root, highlight: null };
  viewer.scene.add(root);
  releaseSceneGraph(viewer);
  assert.equal(viewer.currentCircle, null);
  for (const [resource, count] of released) assert.equal(count, 1, resource.type);
});
