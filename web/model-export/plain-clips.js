import { InterpolateDiscrete, PropertyBinding } from 'three';
import { STATIC_FIELDS, staticKeysOf } from './static-clip.js';

// three.js's exporter copies every clip, tracks and keys included, and parses each track's name
// with a pattern twice, once to merge morph targets: over a static clip of tens of thousands of
// tracks that was most of the writing. A clip whose every track moves a node's position,
// rotation or scale (all the bake makes) is written here instead, into the same glTF entries in
// the same order, without the copies; any other clip is left to three.js.
const PATHS = { position: 'translation', quaternion: 'rotation', scale: 'scale' };
const PROPERTIES = Object.keys(PATHS);
// Characters that make a track's node name mean more than a node's name or uuid.
const SPECIAL = ['[', ']', '.', '/', ':'];

function isPlainNodeName(name) {
  return typeof name === 'string' && name !== '' && !SPECIAL.some((character) => name.includes(character));
}

// The node's name and property of a track named node.property, or null. No pattern: over tens
// of thousands of tracks its matches were most of what the writing allocated.
function plainTarget(name) {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return null;
  const property = PROPERTIES.find((candidate) => name.length - dot - 1 === candidate.length && name.endsWith(candidate));
  if (property === undefined) return null;
  const nodeName = name.slice(0, dot);
  return isPlainNodeName(nodeName) ? { nodeName, path: PATHS[property] } : null;
}

function plainChannels(clip, root) {
  const targets = [];
  for (const track of clip.tracks) {
    if (!(track.times instanceof Float32Array) || !(track.values instanceof Float32Array)) return null;
    if (track.createInterpolant?.isInterpolantFactoryMethodGLTFCubicSpline === true) return null;
    const target = plainTarget(track.name);
    const node = target && PropertyBinding.findNode(root, target.nodeName);
    if (!node) return null;
    targets.push({ track, node, path: target.path });
  }
  return targets;
}

// The clip's glTF entry, in the order three.js writes one: `each` is handed the function that
// adds a channel, its sampler's input and output accessors and interpolation, node and path.
function writeAnimation(writer, clip, each) {
  const json = writer.json;
  if (!json.animations) json.animations = [];
  const samplers = [];
  const channels = [];
  each((input, output, interpolation, node, path) => {
    samplers.push({ input, output, interpolation });
    channels.push({ sampler: samplers.length - 1, target: { node: writer.nodeMap.get(node), path } });
  });
  json.animations.push({ name: clip.name || `clip_${json.animations.length}`, samplers, channels });
  return json.animations.length - 1;
}

function writePlainClip(writer, clip, targets, accessorOf) {
  return writeAnimation(writer, clip, (add) => {
    for (const { track, node, path } of targets) {
      const input = accessorOf(track.times, 1);
      const output = accessorOf(track.values, track.values.length / track.times.length);
      add(input, output, track.getInterpolation() === InterpolateDiscrete ? 'STEP' : 'LINEAR', node, path);
    }
  });
}

// The nodes a static clip's keys go to, found as its tracks' names would find them, or null.
function staticNodes(keys, root) {
  const nodes = [];
  for (const name of keys.names) {
    const node = isPlainNodeName(name) ? PropertyBinding.findNode(root, name) : null;
    if (!node) return null;
    nodes.push(node);
  }
  return nodes;
}

// The same entries as its tracks would give, read from the clip's one array of keys.
function writeStaticClip(writer, clip, keys, nodes, accessorOf) {
  return writeAnimation(writer, clip, (add) => {
    nodes.forEach((node, i) => {
      for (const { offset, size, field } of STATIC_FIELDS) {
        add(accessorOf(keys.times, 1), accessorOf(keys.values, size, i * 10 + offset, size), 'LINEAR', node, PATHS[field]);
      }
    });
  });
}

// The writer's clip writing, with the plain paths in front of its own `processAnimation`;
// `accessorOf` gives the accessor of an array of keys of the given item size, or of a run of
// values within it.
export function plainClipWriting(processAnimation, accessorOf) {
  return function (clip, root) {
    const keys = staticKeysOf(clip);
    const nodes = keys && staticNodes(keys, root);
    if (nodes) return writeStaticClip(this, clip, keys, nodes, accessorOf);
    const targets = plainChannels(clip, root);
    if (!targets) return processAnimation.call(this, clip, root);
    return writePlainClip(this, clip, targets, accessorOf);
  };
}
