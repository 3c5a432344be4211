import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  mkdtempSync, mkdirSync, writeFileSync, readFileSync, copyFileSync, rmSync, utimesSync, existsSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const script = resolve(import.meta.dirname, '../../scripts/build-page.sh');

// A copy of the script in a small project whose `npx` only counts its calls and writes dist/.
function project() {
  const root = mkdtempSync(join(tmpdir(), 'lumivex-page-build-'));
  mkdirSync(join(root, 'scripts'));
  mkdirSync(join(root, 'web/app'), { recursive: true });
  mkdirSync(join(root, 'bin'));
  copyFileSync(script, join(root, 'scripts/build-page.sh'));
  const sources = ['index.html', 'vite.config.js', 'package.json', 'package-lock.json', 'web/app/main.js'];
  for (const name of sources) {
    writeFileSync(join(root, name), `// ${name}\n`);
  }
  writeFileSync(
    join(root, 'bin/npx'),
    '#!/bin/sh\necho "$*" >>"$PWD/npx-calls"\nmkdir -p dist && echo page >dist/index.html\n',
    { mode: 0o755 },
  );
  // Every source one minute old, so a change made now is newer than any stamp.
  const old = new Date(Date.now() - 60_000);
  for (const name of [...sources, 'web/app', 'web']) {
    utimesSync(join(root, name), old, old);
  }
  const build = () => {
    const run = spawnSync('bash', [join(root, 'scripts/build-page.sh')], {
      env: { ...process.env, PATH: `${join(root, 'bin')}:${process.env.PATH}` },
      encoding: 'utf8',
    });
    assert.equal(run.status, 0, run.stderr);
    const calls = join(root, 'npx-calls');
    return existsSync(calls) ? readFileSync(calls, 'utf8').trim().split('\n').length : 0;
  };
  return { root, build, done: () => rmSync(root, { recursive: true, force: true }) };
}

test('the page is built once, and again only after one of its sources changed', (t) => {
  const changes = [
    ['a page module edited', (root) => writeFileSync(join(root, 'web/app/main.js'), '// edited\n')],
    ['a page module added', (root) => writeFileSync(join(root, 'web/app/added.js'), '// new\n')],
    ['a page module removed', (root) => rmSync(join(root, 'web/app/main.js'))],
    ['the page entry edited', (root) => writeFileSync(join(root, 'index.html'), '<!-- edited -->\n')],
    ['the build configuration edited', (root) => writeFileSync(join(root, 'vite.config.js'), '// edited\n')],
    ['the package lock edited', (root) => writeFileSync(join(root, 'package-lock.json'), '{}\n')],
    ['the built page removed', (root) => rmSync(join(root, 'dist'), { recursive: true })],
  ];
  const p = project();
  t.after(p.done);
  assert.equal(p.build(), 1, 'first build');
  assert.equal(p.build(), 1, 'nothing changed, nothing built');
  let builds = 1;
  for (const [name, change] of changes) {
    change(p.root);
    builds += 1;
    assert.equal(p.build(), builds, `${name}: built again`);
    assert.equal(p.build(), builds, `${name}: and then not again`);
  }
});
