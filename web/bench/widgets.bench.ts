// Costs of the widgets that run on every page turn. Run after `npm ci`:
//   NODE_ENV=production npx vitest bench --run bench/widgets.bench.ts
// (React's production build, as users run it; the development build's checks would dominate).
// vitest prints each pair's ratio in its summary ("... x faster than ..."); goals:
// - the page console: 10,000 console.log calls with two consoles mounted, at most 3 times the
//   same calls with none (the baseline console formats its arguments, as a real one does);
// - one-time passwords: codes for 50 secrets, at most 1.5 times one HMAC signature each;
// - the load estimate: the main-thread time of one sample is three rounds of countReads.
import { createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterAll, bench, describe } from 'vitest';
import DevConsole from '../src/widgets/modules/DevConsole';
import { countReads } from '../src/widgets/logic/cpuSample';
import { totpCode } from '../src/widgets/logic/totp';

// React renders a change in a task of its own: a burst is measured until that task has run.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// A console that does what a real one does with a call: format it, and keep the line.
let lastLine = '';
const sink = (...args: unknown[]) => {
  lastLine = args.map(String).join(' ');
};
console.log = sink;
console.info = sink;
console.warn = sink;
console.error = sink;

const CALLS = 10_000;
async function logBurst() {
  for (let i = 0; i < CALLS; i += 1) console.log('request', i, 'done in', i % 97, 'ms');
  await settle();
  await settle();
}

let roots: Root[] = [];
describe('page console', () => {
  bench('10,000 console.log calls, no console mounted', logBurst, { iterations: 20, time: 0, warmupIterations: 3 });
  bench(
    '10,000 console.log calls, two consoles mounted',
    logBurst,
    {
      iterations: 20,
      time: 0,
      warmupIterations: 3,
      setup: async () => {
        if (roots.length > 0) return;
        roots = [0, 1].map(() => {
          const host = document.createElement('div');
          document.body.appendChild(host);
          const root = createRoot(host);
          root.render(createElement(DevConsole, { id: 'dev-console', size: 'medium' }));
          return root;
        });
        await settle();
        await settle();
        if (document.querySelectorAll('[data-live]').length !== 2) throw new Error('the consoles did not mount');
      },
    },
  );
});
afterAll(() => {
  for (const r of roots) r.unmount();
  void lastLine;
});

const SECRETS = Array.from({ length: 50 }, (_, i) => 'JBSWY3DPEHPK3PXP'.slice(0, 8 + (i % 8)) + 'GEZDGNBV'.repeat(1 + (i % 3)) + 'A'.repeat(i % 5));
const KEY_BYTES = SECRETS.map((_, i) => new Uint8Array(20).fill(i + 1));
let keys: CryptoKey[] = [];
const counter = new Uint8Array(8);
let window30 = 56_000_000;

describe('one-time passwords', () => {
  bench(
    'one HMAC-SHA-1 signature for each of 50 keys',
    async () => {
      await Promise.all(keys.map((k) => crypto.subtle.sign('HMAC', k, counter)));
    },
    {
      iterations: 200,
      time: 0,
      warmupIterations: 10,
      setup: async () => {
        keys = await Promise.all(KEY_BYTES.map((b) => crypto.subtle.importKey('raw', b, { name: 'HMAC', hash: 'SHA-1' }, false, ['sign'])));
      },
    },
  );
  bench(
    'codes for 50 secrets in a new window',
    async () => {
      window30 += 1;
      await Promise.all(SECRETS.map((s) => totpCode(s, window30 * 30)));
    },
    { iterations: 1000, time: 0, warmupIterations: 50 },
  );
});

describe('load estimate', () => {
  bench('main-thread time of one sample (three 5 ms rounds)', () => {
    countReads();
    countReads();
    countReads();
  }, { iterations: 30, time: 0, warmupIterations: 2 });
});
