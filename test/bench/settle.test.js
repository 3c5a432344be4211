import test from 'node:test';
import assert from 'node:assert/strict';
import { spread, warmUp } from '../../bench/settle.js';

// A run that answers the given times in turn.
function timesOf(list) {
  let i = 0;
  return async () => list[Math.min(i++, list.length - 1)];
}

test('the warm-up goes on until the last runs agree, and stops at its cap', async () => {
  const cases = [
    // times, expected runs, settled
    [[2227, 972, 494, 480, 470, 475], 5, true],
    [[100, 101, 99], 3, true],
    [[100, 60, 100, 60, 100, 60, 100, 60], 6, false],
    [[50, 50, 80, 81, 80], 5, true],
  ];
  for (const [times, runs, settled] of cases) {
    const warm = await warmUp(timesOf(times), { tolerance: 0.1, window: 3, cap: 6 });
    assert.deepEqual(warm, { times: times.slice(0, runs), settled }, times.join(' '));
  }
});

test('the spread reads from the fastest to the slowest', () => {
  assert.equal(spread([972, 494.4, 2227.6]), '494–2228');
  assert.equal(spread([1.234, 1.26], 2), '1.23–1.26');
  assert.equal(spread([7]), '7–7');
});
