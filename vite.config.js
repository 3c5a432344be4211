import { defineConfig } from 'vite';

export default defineConfig({
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The page runs from assets embedded in the executable; one bundle, no inlined data URLs.
    assetsInlineLimit: 0,
    // The main bundle carries three.js and lil-gui (about 850 kB) by design.
    chunkSizeWarningLimit: 1200,
    rolldownOptions: {
      output: {
        // dist/ holds the page, its main bundle and the shell's three page modules (call bridge,
        // dialogs, window), each of which the page imports on first use as a chunk of its own.
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
      },
    },
  },
});
