// Every built-in preset written by every profile's try and by the static fallback passes the
// Khronos validator and animates a property of a node at most once a clip.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EXPORT_PATHS, PRESET_KEYS, glbProblems, presetDocument, writeGlbBy } from './glb-support.js';

for (const path of EXPORT_PATHS) {
  test(`every built-in preset is written as a valid file by ${path}`, async (t) => {
    t.mock.method(console, 'log', () => {});
    t.mock.method(console, 'warn', () => {});
    for (const key of PRESET_KEYS) {
      const problems = await glbProblems(await writeGlbBy(path, presetDocument(key), { duration: 2, fps: 10 }));
      assert.deepEqual(problems.slice(0, 5), [], `${key}: ${problems.length} problems`);
    }
  });
}
