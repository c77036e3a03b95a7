import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Every face of the font packages lists its WOFF2 file before a WOFF one, and the web views we
// run in all read WOFF2, so the WOFF files would only be carried, never loaded: each face keeps
// its WOFF2 source alone, and the WOFF files are neither referenced nor emitted. (A style
// sheet step, as the packages' sheets arrive through @import, which no transform hook sees.)
const woff2FacesOnly = {
  postcssPlugin: 'vesk-woff2-faces-only',
  AtRule: {
    'font-face'(rule: { walkDecls(prop: string, fn: (decl: { value: string }) => void): void }) {
      rule.walkDecls('src', (decl) => {
        decl.value = decl.value.replace(/,\s*url\([^)]*\.woff\)\s*format\(['"]woff['"]\)/g, '');
      });
    },
  },
};

export default defineConfig({
  plugins: [react()],
  css: { postcss: { plugins: [woff2FacesOnly] } },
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
    // Bounds on waiting for a condition (test servers starting, modules loading), set for a
    // busy two-core machine; no test sleeps for them.
    testTimeout: 60000,
    hookTimeout: 60000,
  },
});
