// Assembles one hostile document (named by the first argument) in a process of its own and prints
// what came of it as JSON: the layers skipped, the objects of each layer and the figure's size. The
// tests run it under a time cap, so a document that would stall the page fails them instead.
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { normalizeConfigArcanixs } from '../../web/model/index.js';
import { hostileDocument } from './hostile-documents.js';
import { census } from './census.js';

const { text } = hostileDocument(process.argv[2]);
const skipped = [];
console.warn = () => {};
console.error = (first) => {
  const id = /^\[ArcanixAssembler\] Error creating layer (.*):$/.exec(first)?.[1];
  if (id !== undefined) skipped.push(id);
};
const root = new ArcanixAssembler().assemble(normalizeConfigArcanixs(JSON.parse(text)));
const layers = {};
root.traverse((node) => {
  const id = node.userData.layerId;
  if (id !== undefined) layers[id] = (layers[id] ?? 0) + 1;
});
process.stdout.write(JSON.stringify({ skipped, layers, ...census(root) }));
