// What the widgets on outside data ask of the network, over ten simulated minutes: only origins
// of origins.json (the desktop policy admits nothing else), each service at its widget's
// interval, and never the same request twice at once, even when the service hangs.
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACCOUNT_STORAGE, WALLET, WIDGET_SERVICES, serveWidgetFixtures, type Fixture, type FixtureFn } from '../../../e2e/widgetFixtures.mjs';
import table from '../../services/origins.json';
import { installFakeShell } from '../../test/fakeShell';
import { widgetRegistry } from '../registry';
import { WidgetRenderer } from '../WidgetRenderer';

const TEN_MINUTES = 600_000;
const IDS = Object.keys(WIDGET_SERVICES);

function originMatches(url: URL, pattern: string): boolean {
  const wild = pattern.includes('://*.');
  const p = new URL(pattern.replace('://*.', '://wildcard.'));
  if (url.protocol !== p.protocol) return false;
  return wild ? url.hostname.endsWith(p.hostname.slice('wildcard'.length)) : url.host === p.host;
}

/** The name of origins.json a URL belongs to, or null when the policy would refuse it. */
function serviceOf(url: URL, group: { name: string; origin: string }[]): string | null {
  return group.find((s) => originMatches(url, s.origin))?.name ?? null;
}

type Mode = 'answer' | 'fail' | 'hang';

/** `fetch` answered from the fixtures of the loopback fake, looked up by origins.json name. */
function fakeNetwork(mode: Mode) {
  const fixtures = new Map<string, Map<string, Fixture | FixtureFn>>();
  serveWidgetFixtures({
    serve(service, prefix, fixture) {
      if (!fixtures.has(service)) fixtures.set(service, new Map());
      fixtures.get(service)!.set(prefix, fixture);
    },
  });
  const asked: { key: string; url: URL }[] = [];
  const inFlight = new Map<string, number>();
  const mostAtOnce = new Map<string, number>();
  const fetchFake = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(String(input));
    const body = typeof init?.body === 'string' ? init.body : '';
    const key = `${url.href} ${body}`;
    asked.push({ key, url });
    inFlight.set(key, (inFlight.get(key) ?? 0) + 1);
    mostAtOnce.set(key, Math.max(mostAtOnce.get(key) ?? 0, inFlight.get(key)!));
    try {
      if (mode === 'fail') throw new TypeError('Failed to fetch');
      if (mode === 'hang') {
        await new Promise((_, fail) => {
          const signal = init?.signal;
          if (signal?.aborted) fail(signal.reason);
          signal?.addEventListener('abort', () => fail(signal.reason), { once: true });
        });
      }
      const name = serviceOf(url, table.https);
      const paths = name ? fixtures.get(name) : undefined;
      const prefix = [...(paths?.keys() ?? [])].filter((p) => url.pathname.startsWith(p)).sort((a, b) => b.length - a.length)[0];
      let fixture = prefix === undefined ? undefined : paths!.get(prefix);
      if (typeof fixture === 'function') fixture = await fixture({ path: url.pathname, query: url.searchParams, method: init?.method ?? 'GET', body });
      if (!fixture) return new Response('no fixture', { status: 404 });
      const text = typeof fixture.body === 'string' ? fixture.body : JSON.stringify(fixture.body ?? null);
      return new Response(text, { status: fixture.status ?? 200, headers: { 'Content-Type': typeof fixture.body === 'string' ? 'text/plain' : 'application/json' } });
    } finally {
      inFlight.set(key, inFlight.get(key)! - 1);
    }
  });
  vi.stubGlobal('fetch', fetchFake);
  return { asked, mostAtOnce };
}

async function runTenMinutes(id: string) {
  const view = render(<WidgetRenderer id={id} size="medium" />);
  for (let i = 0; i < 5; i += 1) await act(async () => {});
  await act(async () => vi.advanceTimersByTimeAsync(TEN_MINUTES));
  const images = [...view.container.querySelectorAll('img')].map((img) => img.getAttribute('src') ?? '');
  expect(view.container.textContent, id).not.toContain('Widget crashed');
  view.unmount();
  return images;
}

beforeEach(async () => {
  await Promise.all([...new Set(widgetRegistry.values())].map((r) => r.load()));
  localStorage.clear();
  for (const [k, v] of Object.entries(ACCOUNT_STORAGE)) localStorage.setItem(k, v);
  localStorage.setItem('vesk-auth', JSON.stringify({ state: { flowState: 'authenticated', walletAddress: WALLET }, version: 0 }));
  installFakeShell({});
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('outside requests of the widgets', () => {
  it.each<Mode>(['answer', 'fail'])('every request and image goes to an origin of origins.json (%s)', async (mode) => {
    const net = fakeNetwork(mode);
    for (const id of IDS) {
      const images = await runTenMinutes(id);
      for (const src of images) expect(serviceOf(new URL(src), table.images), `${id} image ${src}`).not.toBeNull();
    }
    expect(net.asked.length).toBeGreaterThan(0);
    const refused = net.asked.filter((a) => serviceOf(a.url, table.https) === null).map((a) => a.url.href);
    expect(refused).toEqual([]);
  });

  // Request (a part of the URL or body) → how often ten minutes ask it: at mount, then each interval.
  const SCHEDULE: [id: string, request: string, times: number][] = [
    ['price-ticker', '/api/v3/simple/price', 11], // 60 s
    ['hyperliquid-dashboard', 'metaAndAssetCtxs', 31], // 20 s
    ['hyperliquid-dashboard', 'candleSnapshot', 1], // once per mount
    ['gas-tracker', 'action=gasoracle', 21], // 30 s
    ['market-sentiment', '/fng/', 1], // 15 min
    ['dex_volume', '/overview/dexs', 6], // 2 min
    ['weather-brief', '/v1/forecast', 1], // 30 min
    ['rss-reader', 'hnrss.org', 1], // 15 min
    ['rss-reader', 'techcrunch.com', 1],
    ['gmail-inbox', 'messages?maxResults=10', 3], // 5 min
    ['gmail-inbox', 'messages/m2?', 3], // each listed message, with its list
    ['google-calendar', 'basic.ics', 1], // 15 min
    ['google-drive', '/drive/v3/files', 3], // 5 min
    ['github-feed', '/users/ada/received_events', 11], // 60 s
    ['ci-status', '/repos/ada/engine/', 6], // 2 min, every repository
    ['ci-status', '/repos/ada/site/', 6],
    ['on-chain-alerts', 'action=txlist', 6], // 2 min
  ];

  it('asks each service at its widget’s interval, and the sample widgets ask nothing', async () => {
    const net = fakeNetwork('answer');
    for (const id of IDS) {
      const before = net.asked.length;
      await runTenMinutes(id);
      const mine = net.asked.slice(before);
      const rows = SCHEDULE.filter(([w]) => w === id);
      if (rows.length === 0) expect(mine, id).toEqual([]);
      for (const [, request, times] of rows) expect(mine.filter((a) => a.key.includes(request)).length, `${id} ${request}`).toBe(times);
    }
  });

  it('never has the same request out twice at once, answering or hanging', async () => {
    for (const mode of ['answer', 'hang'] as const) {
      const net = fakeNetwork(mode);
      for (const id of IDS) await runTenMinutes(id);
      const doubled = [...net.mostAtOnce].filter(([, n]) => n > 1).map(([key]) => key);
      expect(doubled, mode).toEqual([]);
      // A hung service is given up on and asked again, so the widget keeps going.
      if (mode === 'hang') expect(net.asked.filter((a) => a.key.includes('/api/v3/simple/price')).length).toBeGreaterThan(1);
    }
  });
});
