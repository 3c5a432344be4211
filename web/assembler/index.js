export { ArcanixAssembler } from './assembler.js';
export { resetAnimState } from './anim-state.js';
export { ASSEMBLY_BUDGET } from './budget.js';
export { MAX_LAYER_DEPTH } from './depth.js';
export { releaseUse } from './shared-parts.js';
