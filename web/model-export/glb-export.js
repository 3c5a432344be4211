import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { ArcanixAssembler } from '../assembler/index.js';
import { fileNameStart } from '../export/file-names.js';
import { AnimationExporter } from './animation-exporter.js';
import { GLB_EXPORT_PROFILES, glbBytes, holdsNonFiniteNumbers, isGlbBinary, timingFromSettings } from './profiles.js';
import { buildExternalClips } from './root-spin.js';
import { detachDropTargets } from './object-state.js';
import { detachNonFinite } from './non-finite.js';
import { fitColorsToGltfRange } from './color-range.js';

const GLB_FILTERS = [{ name: 'GLB', extensions: ['glb'] }];

let dependencies = {};

export function setGlbExportDependencies(record) {
  dependencies = record ?? {};
}

export function getGlbTiming() {
  return timingFromSettings(dependencies.state);
}

function tryOptions(profile, timing) {
  return {
    duration: Number.isFinite(timing?.duration) ? timing.duration : profile.duration,
    fps: Number.isFinite(timing?.fps) ? timing.fps : profile.fps,
    multiAnimation: profile.multiAnimation,
    windowsCompat: profile.windowsCompat,
    legacyWindowsBake: profile.legacyWindowsBake,
  };
}

// An invalid file is never handed on as saved: beyond the magic, its numbers must be finite.
function isWritable(output) {
  return isGlbBinary(output) && !holdsNonFiniteNumbers(output);
}

// Profiles are tried one after another on the same root; each try starts from the root as the
// one before left it.
export async function exportAnimatedGlbWithFallback(root, exporter, baseName, timing) {
  for (const profile of GLB_EXPORT_PROFILES) {
    let output;
    try {
      const options = tryOptions(profile, timing);
      const external = buildExternalClips(root, { ...profile, duration: options.duration, fps: options.fps });
      if (Array.isArray(external) && external.length > 0) options.animationClips = external;
      output = await exporter.exportGLB(root, options);
    } catch (error) {
      console.warn(`[Export] Animated GLB export failed on profile: ${profile.id}`, error);
      continue;
    }
    if (isWritable(output)) {
      return { bytes: glbBytes(output), filename: `${baseName}_anim.glb`, profileId: profile.id, animated: true };
    }
    console.warn(`[Export] Animated GLB validation failed on profile: ${profile.id}`);
  }
  console.warn('[Export] All animated profiles failed. Falling back to static GLB export.');
  const output = await exportStaticGlb(root);
  if (!isWritable(output)) throw new Error('GLB export failed: invalid binary output');
  return { bytes: glbBytes(output), filename: `${baseName}_static.glb`, profileId: 'staticFallback', animated: false };
}

export function exportStaticGlb(root) {
  const reattachDropTargets = detachDropTargets(root);
  const reattachNonFinite = detachNonFinite(root);
  const reattach = () => {
    reattachNonFinite();
    reattachDropTargets();
  };
  fitColorsToGltfRange(root);
  return new Promise((resolve, reject) => {
    const done = (output) => {
      reattach();
      resolve(output);
    };
    const failed = (error) => {
      reattach();
      reject(error);
    };
    try {
      new GLTFExporter().parse(root, done, failed, { binary: true, embedImages: true });
    } catch (error) {
      failed(error);
    }
  });
}

// The export works on a scene graph of its own, assembled fresh so its animations start at 0;
// the viewer's live one is only asked whether there is one.
export async function exportGLB() {
  const { state, getCurrentCircle, saveFile } = dependencies;
  if (typeof getCurrentCircle !== 'function' || !getCurrentCircle()) return;
  const config = state.config;
  const root = new ArcanixAssembler().assemble(config);
  const exporter = new AnimationExporter(new GLTFExporter());
  // Cut so that either ending the export may give the file fits.
  const baseName = fileNameStart(config, 'arcanix_', ['_anim.glb', '_static.glb']);
  const result = await exportAnimatedGlbWithFallback(root, exporter, baseName, getGlbTiming());
  await saveFile(result.bytes, result.filename, GLB_FILTERS);
}
