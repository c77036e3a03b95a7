import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { widgetModuleChunk } from './src/widgets/moduleGroups.ts';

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

interface ModuleGraph {
  getModuleInfo(id: string): { isEntry: boolean; importers: readonly string[]; dynamicImporters: readonly string[] } | null;
}

// The widget file a module of the build goes into: a widget module's own, or for a module of the
// app that only the widgets of one file import (their helpers), that file too, so it comes with
// them rather than as a fetch of its own; the kit they all use, one file of its own. Anything
// else shared stays out of the widget files.
function widgetChunk(id: string, graph: ModuleGraph, path: ReadonlySet<string> = new Set()): string | null {
  const own = widgetModuleChunk(id);
  if (own) return own;
  if (id.includes('/src/widgets/kit/')) return 'widget-kit';
  if (id.includes('/node_modules/') || path.has(id)) return null;
  const info = graph.getModuleInfo(id);
  if (!info || info.isEntry || info.dynamicImporters.length > 0 || info.importers.length === 0) return null;
  const within = new Set([...path, id]);
  const chunks = new Set(info.importers.map((importer) => widgetChunk(importer, graph, within)));
  return chunks.size === 1 ? [...chunks][0] : null;
}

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
        // The UI, state and EVM libraries in chunks of their own, preloaded by index.html; the
        // widget modules in a few files of related widgets (src/widgets/moduleGroups.ts), each
        // with the widget modules alone: what they share with the screens stays where it was.
        codeSplitting: {
          groups: [
            { debugName: 'widgets', name: (id: string, graph: ModuleGraph) => widgetChunk(id, graph), includeDependenciesRecursively: false },
            { name: 'ui', test: /node_modules\/(react|react-dom|scheduler)\// },
            { name: 'state', test: /node_modules\/(zustand|use-sync-external-store)\// },
            { name: 'evm', test: /node_modules\/(ethers|@noble|@adraffy|aes-js)\// },
          ],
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
