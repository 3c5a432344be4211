// Runs the scene depth probe in the browser, with a WebGL renderer of the viewer's kind.
import * as THREE from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { measureDepths } from '../../bench/scene-depth-probe.js';
import { ArcanixAssembler } from '../../web/assembler/index.js';

window.measureSceneDepths = () => {
  const renderer = new THREE.WebGLRenderer({ stencil: true });
  renderer.setSize(64, 64);
  document.body.append(renderer.domElement);
  const camera = new THREE.PerspectiveCamera(45, 1, 0.1, 100);
  camera.position.set(0, 0, 5);
  return measureDepths({ THREE, GLTFExporter, ArcanixAssembler, renderer, camera }).finally(() => renderer.dispose());
};
window.sceneDepthReady = true;
