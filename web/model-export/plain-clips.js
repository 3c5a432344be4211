import { BufferAttribute, InterpolateDiscrete, PropertyBinding } from 'three';

// three.js's exporter copies every clip, tracks and keys included, and parses each track's name
// with a pattern twice, once to merge morph targets: over a static clip of tens of thousands of
// tracks that was most of the writing. A clip whose every track moves a node's position,
// rotation or scale (all the bake makes) is written here instead, into the same glTF entries in
// the same order, without the copies; any other clip is left to three.js.
const PATHS = { position: 'translation', quaternion: 'rotation', scale: 'scale' };
// A node name without the characters that make a track name mean more than node.property.
const PLAIN_NAME = /^([^[\]./:]+)\.(position|quaternion|scale)$/;

function plainChannels(clip, root) {
  const targets = [];
  for (const track of clip.tracks) {
    const match = PLAIN_NAME.exec(track.name);
    if (!match || !(track.times instanceof Float32Array) || !(track.values instanceof Float32Array)) return null;
    if (track.createInterpolant?.isInterpolantFactoryMethodGLTFCubicSpline === true) return null;
    const node = PropertyBinding.findNode(root, match[1]);
    if (!node) return null;
    targets.push({ track, node, path: PATHS[match[2]] });
  }
  return targets;
}

// `processAccessor` is the writer's own, so shared accessors still apply.
function writePlainClip(writer, clip, targets, processAccessor) {
  const json = writer.json;
  if (!json.animations) json.animations = [];
  const samplers = [];
  const channels = [];
  for (const { track, node, path } of targets) {
    samplers.push({
      input: processAccessor(new BufferAttribute(track.times, 1)),
      output: processAccessor(new BufferAttribute(track.values, track.values.length / track.times.length)),
      interpolation: track.getInterpolation() === InterpolateDiscrete ? 'STEP' : 'LINEAR',
    });
    channels.push({ sampler: samplers.length - 1, target: { node: writer.nodeMap.get(node), path } });
  }
  json.animations.push({ name: clip.name || `clip_${json.animations.length}`, samplers, channels });
  return json.animations.length - 1;
}

// The writer's clip writing, with the plain path in front of its own `processAnimation`.
export function plainClipWriting(processAnimation) {
  return function (clip, root) {
    const targets = plainChannels(clip, root);
    if (!targets) return processAnimation.call(this, clip, root);
    return writePlainClip(this, clip, targets, (attribute) => this.processAccessor(attribute));
  };
}
