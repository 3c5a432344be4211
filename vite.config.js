import { defineConfig } from 'vite';

export default defineConfig({
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The page runs from assets embedded in the executable; one bundle, no inlined data URLs.
    assetsInlineLimit: 0,
  },
});
