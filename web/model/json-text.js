// JSON text of documents at any depth. The engines' JSON.stringify recurses once per level of
// nesting and throws a RangeError a few thousand levels down (V8 at about 2,000 layer levels with
// an indent, and without one in Node), while JSON.parse reads any depth and a file may nest layers
// far deeper. The walk here keeps its own stack and gives the same text as JSON.stringify for
// JSON-like values: members that are undefined, functions or symbols left out of records and
// null in arrays, non-finite numbers as null, `toJSON` honoured, cycles and BigInts refused.

// Calls `write(text)` for each piece of the text and `breakLine(level)` before each entry and
// closing bracket when there is a gap; stops early when either answers false. Answers whether it
// went through, or undefined for a value JSON leaves out (undefined, a function, a symbol).
function walkJson(value, gap, write, breakLine) {
  const ancestors = new Set();
  const stack = [];
  // The value after `toJSON` and unboxing; what JSON.stringify serialises in its place.
  const prepare = (holderValue, key) => {
    let v = holderValue;
    if (v !== null && typeof v === 'object' && typeof v.toJSON === 'function') v = v.toJSON(key);
    else if (typeof v === 'bigint' && typeof BigInt.prototype.toJSON === 'function') v = v.toJSON(key);
    if (v instanceof Number) v = Number(v);
    else if (v instanceof String) v = String(v);
    else if (v instanceof Boolean) v = v.valueOf();
    return v;
  };
  const omitted = (v) => v === undefined || typeof v === 'function' || typeof v === 'symbol';
  // Writes a primitive, or opens a container and pushes it; answers false to stop.
  const open = (v) => {
    if (v === null) return write('null');
    if (typeof v === 'string') return write(JSON.stringify(v));
    if (typeof v === 'number') return write(Number.isFinite(v) ? String(v) : 'null');
    if (typeof v === 'boolean') return write(v ? 'true' : 'false');
    if (typeof v === 'bigint') throw new TypeError('Do not know how to serialize a BigInt');
    if (ancestors.has(v)) throw new TypeError('Converting circular structure to JSON');
    const isArray = Array.isArray(v);
    const keys = isArray ? null : Object.keys(v);
    ancestors.add(v);
    stack.push({ value: v, isArray, keys, index: 0, written: 0 });
    return write(isArray ? '[' : '{');
  };

  const top = prepare(value, '');
  if (omitted(top)) return undefined;
  if (open(top) === false) return false;
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    const length = frame.isArray ? frame.value.length : frame.keys.length;
    if (frame.index >= length) {
      stack.pop();
      ancestors.delete(frame.value);
      if (gap && frame.written > 0 && breakLine(stack.length) === false) return false;
      if (write(frame.isArray ? ']' : '}') === false) return false;
      continue;
    }
    const index = frame.index;
    frame.index += 1;
    const key = frame.isArray ? String(index) : frame.keys[index];
    let member = prepare(frame.value[key], key);
    if (omitted(member)) {
      if (!frame.isArray) continue;
      member = null;
    }
    if (frame.written > 0 && write(',') === false) return false;
    frame.written += 1;
    if (gap && breakLine(stack.length) === false) return false;
    if (!frame.isArray && write(`${JSON.stringify(key)}:${gap ? ' ' : ''}`) === false) return false;
    if (open(member) === false) return false;
  }
  return true;
}

// The text as JSON.stringify(value, null, gap) gives it, made by the walk above at any depth.
export function writeJsonText(value, gap = '') {
  const pieces = [];
  const indents = [''];
  const indent = (level) => {
    while (indents.length <= level) indents.push(indents[indents.length - 1] + gap);
    return indents[level];
  };
  const done = walkJson(
    value,
    gap,
    (text) => {
      pieces.push(text);
    },
    (level) => {
      pieces.push(`\n${indent(level)}`);
    },
  );
  // Joining throws a RangeError of its own when the text is longer than a string may be.
  return done === undefined ? undefined : pieces.join('');
}

// JSON.stringify(value, null, indent) at any depth. Throws a TypeError for what JSON cannot hold
// (a cycle, a BigInt) and a RangeError when the text would be longer than a string may be.
export function toJsonText(value, indent = 0) {
  const gap = ' '.repeat(Math.max(0, Math.min(10, Math.floor(indent) || 0)));
  try {
    return JSON.stringify(value, null, gap);
  } catch (error) {
    // The engine's walk ran out of stack (or the text out of length, which the walk here meets too).
    if (!(error instanceof RangeError)) throw error;
  }
  return writeJsonText(value, gap);
}

// Whether the text of the value indented by `indent` spaces is at most `limit` characters long,
// found without making it: a deep chain's indented text can be far longer than a string may be.
export function jsonTextFits(value, indent, limit) {
  const gap = ' '.repeat(indent);
  let length = 0;
  const done = walkJson(
    value,
    gap,
    (text) => {
      length += text.length;
      return length <= limit;
    },
    (level) => {
      length += 1 + level * gap.length;
      return length <= limit;
    },
  );
  return done !== false;
}

// A copy of a JSON-like value through its text, at any depth.
export function jsonCopy(value) {
  const text = toJsonText(value);
  return text === undefined ? undefined : JSON.parse(text);
}
