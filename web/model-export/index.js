export { AnimationExporter } from './animation-exporter.js';
export { GLB_EXPORT_PROFILES, isGlbBinary } from './profiles.js';
export { buildExternalClips, createRootSpinClip } from './root-spin.js';
export {
  setGlbExportDependencies,
  exportGLB,
  getGlbTiming,
  exportAnimatedGlbWithFallback,
  exportStaticGlb,
} from './glb-export.js';
export { MaterialModifier } from './material-modifier.js';
export { applyWindowsCompatibility, createCompatMeshFromLine } from './ribbons.js';
