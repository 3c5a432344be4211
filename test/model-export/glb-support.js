// Helpers for the model export tests: GLTFExporter's binary output needs a FileReader, which
// Node lacks.
import { Vector3 } from 'three';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { BUILTIN_PRESETS, containerFromPreset, createBlankConfig, normalizeConfigArcanixs } from '../../web/model/index.js';

if (typeof globalThis.FileReader === 'undefined') {
  globalThis.FileReader = class {
    readAsArrayBuffer(blob) {
      blob.arrayBuffer().then((buffer) => {
        this.result = buffer;
        this.onload?.({ target: this });
        this.onloadend?.({ target: this });
      });
    }
    readAsDataURL(blob) {
      blob.arrayBuffer().then((buffer) => {
        this.result = `data:${blob.type || 'application/octet-stream'};base64,${Buffer.from(buffer).toString('base64')}`;
        this.onload?.({ target: this });
        this.onloadend?.({ target: this });
      });
    }
  };
}

export function presetDocument(key) {
  return normalizeConfigArcanixs(structuredClone(BUILTIN_PRESETS[key]));
}

export const PRESET_KEYS = Object.keys(BUILTIN_PRESETS);

export { createBlankConfig, containerFromPreset, normalizeConfigArcanixs };

// Calls `pose` as the viewer does before it shows a moment: once a display frame, 60 frames a
// second from 0, up to that moment, then at the moment itself (no frame twice). Times only grow.
export function atDisplayFrames(pose) {
  let frame = 0;
  let last = -Infinity;
  return (time) => {
    for (; frame / 60 < time - 1e-9; frame += 1) if (frame / 60 > last + 1e-9) pose(frame / 60);
    pose(time);
    last = time;
  };
}

// A document's own assembled root as the viewer plays it.
export function viewerAt60(config) {
  const root = new ArcanixAssembler().assemble(config);
  const pose = atDisplayFrames((time) => root.userData.onAnimate(time));
  return {
    root,
    poseTo(time) {
      pose(time);
      root.updateMatrixWorld(true);
    },
  };
}

export function glbJson(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const length = view.getUint32(12, true);
  return JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + length)));
}

// Each clip as a reader sees it: per channel its node's name, path, interpolation and keys.
export function clipsOf(bytes) {
  const json = glbJson(bytes);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const binStart = 20 + view.getUint32(12, true) + 8;
  const read = (index) => {
    const accessor = json.accessors[index];
    const bufferView = json.bufferViews[accessor.bufferView];
    const size = { SCALAR: 1, VEC3: 3, VEC4: 4 }[accessor.type];
    const start = binStart + (bufferView.byteOffset ?? 0) + (accessor.byteOffset ?? 0);
    return Array.from({ length: accessor.count * size }, (_, i) => view.getFloat32(start + 4 * i, true));
  };
  return (json.animations ?? []).map(({ name, channels, samplers }) => ({
    name,
    channels: channels.map(({ sampler, target }) => ({
      node: json.nodes[target.node].name,
      path: target.path,
      interpolation: samplers[sampler].interpolation,
      times: read(samplers[sampler].input),
      values: read(samplers[sampler].output),
    })),
  }));
}

// Reads a written file back as an importer would: three.js's loader, and a mixer that plays one
// clip once and holds its last pose.
export async function loadGlb(bytes) {
  const { GLTFLoader } = await import('three/addons/loaders/GLTFLoader.js');
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return new Promise((resolve, reject) => new GLTFLoader().parse(buffer, '', resolve, reject));
}

export async function clipPlayer(gltf, clipName) {
  const { AnimationMixer, LoopOnce } = await import('three');
  const clip = gltf.animations.find((a) => a.name === clipName);
  if (!clip) throw new Error(`no clip ${clipName} in ${gltf.animations.map((a) => a.name)}`);
  const mixer = new AnimationMixer(gltf.scene);
  const action = mixer.clipAction(clip);
  action.setLoop(LoopOnce, 1);
  action.clampWhenFinished = true;
  action.play();
  return (time) => {
    mixer.setTime(time);
    gltf.scene.updateMatrixWorld(true);
  };
}

// Every way the driver can write a file: each profile's try on its own, and the static fallback.
export const EXPORT_PATHS = ['multiAnimationDeep', 'windowsLegacyBake', 'windowsCompatDeep', 'windowsRootClipMinimal', 'staticFallback'];

export async function writeGlbBy(path, config, timing = { duration: 1, fps: 8 }) {
  const { GLTFExporter } = await import('three/addons/exporters/GLTFExporter.js');
  const { ArcanixAssembler } = await import('../../web/assembler/index.js');
  const { AnimationExporter, GLB_EXPORT_PROFILES, buildExternalClips, exportStaticGlb } = await import('../../web/model-export/index.js');
  const root = new ArcanixAssembler().assemble(config);
  if (path === 'staticFallback') return new Uint8Array(await exportStaticGlb(root));
  const profile = GLB_EXPORT_PROFILES.find((p) => p.id === path);
  const options = { ...profile, ...timing };
  const external = buildExternalClips(root, options);
  if (external) options.animationClips = external;
  return new Uint8Array(await new AnimationExporter(new GLTFExporter()).exportGLB(root, options));
}

// Warnings that a figure's own file never deserves: an emission strength that scales no emission.
const UNDESERVED_WARNINGS = new Set(['KHR_MATERIALS_EMISSIVE_STRENGTH_ZERO_FACTOR']);

// The validator's errors and undeserved warnings, and any clip that animates one property of one
// node twice.
export async function glbProblems(bytes) {
  const { validateBytes } = await import('gltf-validator');
  const report = await validateBytes(bytes);
  const problems = report.issues.messages
    .filter((m) => m.severity === 0 || UNDESERVED_WARNINGS.has(m.code))
    .map((m) => `${m.code} ${m.pointer ?? ''}`);
  for (const animation of glbJson(bytes).animations ?? []) {
    const seen = new Set();
    for (const { target } of animation.channels) {
      const key = `${target.node}.${target.path}`;
      if (seen.has(key)) problems.push(`${animation.name} animates ${key} twice`);
      seen.add(key);
    }
  }
  return problems;
}

// How many triangles of a drawn-on figure the file shows: those of meshes not scaled away.
export function shownTriangles(scene) {
  let shown = 0;
  const scale = new Vector3();
  scene.traverse((node) => {
    if (!node.isMesh) return;
    node.getWorldScale(scale);
    if (scale.x > 0.01) shown += node.geometry.index ? node.geometry.index.count : node.geometry.getAttribute('position').count;
  });
  return shown;
}
