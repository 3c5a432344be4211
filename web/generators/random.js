// mulberry32: a small, fast 32-bit generator. Rune glyphs draw from it so a
// figure looks the same on every build and on every machine.
export function createSeededRandom(seed) {
  // A fractional seed acts as the whole number below it; ToUint32 wraps the rest.
  let state = Math.floor(Number(seed)) >>> 0;
  return function random() {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
