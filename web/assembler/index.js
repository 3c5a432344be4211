export { ArcanixAssembler } from './assembler.js';
export { resetAnimState } from './anim-state.js';
