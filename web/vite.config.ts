import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  // Relative asset paths: the desktop shell serves the build from its own scheme.
  base: './',
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    // Fonts stay files of the app's scheme: the window's policy refuses fonts given as data:
    // addresses, which small files would otherwise become.
    assetsInlineLimit: (file: string) => (/\.(woff2?|ttf|otf)$/.test(file) ? false : undefined),
    rollupOptions: {
      output: {
        // The UI, state and EVM libraries in chunks of their own, preloaded by index.html.
        manualChunks(id: string) {
          if (/node_modules\/(react|react-dom|scheduler)\//.test(id)) return 'ui';
          if (/node_modules\/(zustand|use-sync-external-store)\//.test(id)) return 'state';
          if (/node_modules\/(ethers|@noble|@adraffy|aes-js)\//.test(id)) return 'evm';
          return undefined;
        },
      },
    },
  },
  server: {
    host: '127.0.0.1',
    port: 5242,
    strictPort: true,
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test/nodeTypedArrays.ts', './src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    testTimeout: 20000,
  },
});
