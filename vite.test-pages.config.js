// Builds the small fixture pages of the browser tests (test/pages/*.html) into build/test-pages/.
import { defineConfig } from 'vite';
import { readdirSync } from 'node:fs';
import { resolve } from 'node:path';

const root = resolve(import.meta.dirname, 'test/pages');
const input = Object.fromEntries(
  readdirSync(root)
    .filter((name) => name.endsWith('.html'))
    .map((name) => [name.replace(/\.html$/, ''), resolve(root, name)]),
);

export default defineConfig({
  root,
  base: '/test-pages/',
  build: {
    outDir: resolve(import.meta.dirname, 'build/test-pages'),
    emptyOutDir: true,
    rollupOptions: { input },
  },
});
