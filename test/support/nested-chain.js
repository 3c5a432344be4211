// A chain of layers each holding the next, as deep as a file can nest them (JSON.parse has no
// depth limit, the call stack has). Built from the innermost record out, without recursion.
export function nestedChain(depth, record = (level) => ({ id: `c${level}`, type: 'Group', style: 'Container' })) {
  let inner = { ...record(depth), children: [] };
  for (let level = depth - 1; level >= 1; level -= 1) inner = { ...record(level), children: [inner] };
  return inner;
}

// The record at a level of the chain (1 is the outermost).
export function chainLevel(chain, level) {
  let record = chain;
  for (let i = 1; i < level; i += 1) record = record.children[0];
  return record;
}

// How many records deep the chain goes.
export function chainDepth(chain) {
  let depth = 0;
  for (let record = chain; record; record = record.children?.[0]) depth += 1;
  return depth;
}
