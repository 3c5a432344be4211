import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';

const REPO_ROOT = resolve(import.meta.dirname, '../..');
const { scripts } = JSON.parse(readFileSync(join(REPO_ROOT, 'package.json'), 'utf8'));

// A small project with the real test command and scripts, a `npx` and a `vite` that only note
// their calls, and a test/ folder laid out as ours: test files beside page scripts, launchers
// and helpers, each of which fails when node runs it as a test.
function project() {
  const root = mkdtempSync(join(tmpdir(), 'lumivex-npm-test-'));
  const write = (name, text, mode) => {
    mkdirSync(dirname(join(root, name)), { recursive: true });
    writeFileSync(join(root, name), text, mode ? { mode } : undefined);
  };
  write('package.json', JSON.stringify({ name: 'npm-test-probe', private: true, type: 'module', scripts: { test: scripts.test } }));
  for (const name of ['scripts/run-node-tests.js', 'scripts/test-page.sh']) {
    if (existsSync(join(REPO_ROOT, name))) {
      mkdirSync(join(root, 'scripts'), { recursive: true });
      copyFileSync(join(REPO_ROOT, name), join(root, name));
    }
  }
  const noting = '#!/bin/sh\necho "$(basename "$0") $*" >>"$PWD/calls"\n';
  write('bin/npx', noting, 0o755);
  write('bin/vite', noting, 0o755);
  const notATest = (what) => `throw new Error('${what} ran as a test');\n`;
  write('test/pages/capture.js', notATest('a page script'));
  write('test/support/browser.js', notATest('a helper'));
  write('test/e2e/shell-e2e.mjs', notATest('a launcher'));
  const passing = (name) => `import test from 'node:test';\nimport { appendFileSync } from 'node:fs';\ntest('${name}', () => appendFileSync('ran', '${name}\\n'));\n`;
  write('test/model/tree.test.js', passing('tree'));
  write('test/editor/panels.browser.test.js', passing('panels'));
  write('test/viewer/frame.test.mjs', passing('frame'));
  // Without the runner's own mark, which would make the inner runner skip every file.
  const { NODE_TEST_CONTEXT, ...env } = process.env;
  const run = () =>
    spawnSync('npm', ['test'], {
      cwd: root,
      env: { ...env, PATH: `${join(root, 'bin')}:${env.PATH}`, npm_config_update_notifier: 'false' },
      encoding: 'utf8',
    });
  const lines = (name) => (existsSync(join(root, name)) ? readFileSync(join(root, name), 'utf8').trim().split('\n').sort() : []);
  return { run, lines, done: () => rmSync(root, { recursive: true, force: true }) };
}

test('npm test builds the test pages and runs the test files only, as make test does', (t) => {
  const p = project();
  t.after(p.done);
  const run = p.run();
  assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
  assert.deepEqual(p.lines('ran'), ['frame', 'panels', 'tree']);
  const calls = p.lines('calls');
  assert.equal(calls.length, 1, calls.join('\n'));
  assert.match(calls[0], /\bvite build -c vite\.test-pages\.config\.js\b/);
});
