// Warm-up and spread for the benchmarks' timings. A fixed warm-up leaves a JIT still compiling
// and a collector still growing its heap; the run-to-run spread tells a ratio from noise.

// Runs `run` (which answers a time) until its last `window` times lie within `tolerance` of the
// fastest of them, or `cap` runs were made. Answers every time and whether they settled.
export async function warmUp(run, { tolerance = 0.1, window = 3, cap = 10 } = {}) {
  const times = [];
  while (times.length < cap) {
    times.push(await run());
    if (times.length < window) continue;
    const last = times.slice(-window);
    if (Math.max(...last) - Math.min(...last) <= tolerance * Math.min(...last)) return { times, settled: true };
  }
  return { times, settled: false };
}

// The fastest and the slowest time, as "min–max".
export function spread(values, digits = 0) {
  return `${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)}`;
}
