import * as THREE from 'three';
window.smokeReady = THREE.REVISION;
