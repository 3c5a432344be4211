import { ArcanixAssembler } from '../web/assembler/index.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../web/model/index.js';
console.warn = () => {};
const L = (type, style, params, extra={}) => ({ id: 'x', type, style, visible: true, params, ...extra });
const docs = {
  dense: normalizeConfigArcanixs(structuredClone(BUILTIN_PRESETS.dense)),
  runebox16: normalizeConfigArcanixs({ layers: [L('Rune','Box',{radius:1,count:120},{repeat:{count:16,radius:1}})] }),
  spiro16: normalizeConfigArcanixs({ layers: [L('Shape','Spirograph',{R:0.8,r:0.2,d:0.4,resolution:720,dashed:true},{repeat:{count:16,radius:1}})] }),
  ornate16: normalizeConfigArcanixs({ layers: [L('Ring','Ornate',{radius:1,tickCount:120},{repeat:{count:16,radius:1}})] }),
  poly20000: normalizeConfigArcanixs({ layers: [L('Shape','Polygon',{radius:1,sides:6},{repeat:{count:20000,radius:1}})] }),
  chain2000: (() => { let inner = []; for (let i=0;i<2000;i++) inner = [{ id:'c'+i, type:'Group', style:'Container', visible:true, params:{}, children: inner }]; return normalizeConfigArcanixs({ layers: inner }); })(),
};
for (const [k, config] of Object.entries(docs)) {
  const a = new ArcanixAssembler();
  for (let i=0;i<3;i++) a.assemble(config);
  const t0 = performance.now(); const N=5;
  let root; for (let i=0;i<N;i++) root = a.assemble(config);
  let objects=0, verts=0;
  root.traverse(n=>{objects++; verts += n.geometry?.attributes.position?.count ?? 0;});
  console.log(k, objects, verts, ((performance.now()-t0)/N).toFixed(1), 'ms');
}
