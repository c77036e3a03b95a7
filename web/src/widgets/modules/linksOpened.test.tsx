// Every widget that opens a link, from a fixture row to the address handed to the back end's
// `open_external_url`: a widget reading the wrong field (a message's `id` for its `threadId`)
// opens the wrong page, and only this table says so.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACCOUNT_STORAGE, WALLET, serveWidgetFixtures, type Fixture, type FixtureFn } from '../../../e2e/widgetFixtures.mjs';
import table from '../../services/origins.json';
import { installFakeShell } from '../../test/fakeShell';
import { DEX_SITE, EXPLORER_SITE, MAIL_SITE, PRICE_SITE } from '../logic/sites';
import { WidgetRenderer } from '../WidgetRenderer';

/** `fetch` answered from the loopback fake's fixtures, found by the origin's name in origins.json. */
function fixtureNetwork() {
  const fixtures = new Map<string, Map<string, Fixture | FixtureFn>>();
  serveWidgetFixtures({
    serve(service, prefix, fixture) {
      if (!fixtures.has(service)) fixtures.set(service, new Map());
      fixtures.get(service)!.set(prefix, fixture);
    },
  });
  vi.stubGlobal('fetch', async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(String(input));
    const name = table.https.find((s) => !s.origin.includes('*') && new URL(s.origin).host === url.host)?.name;
    const paths = name ? fixtures.get(name) : undefined;
    const prefix = [...(paths?.keys() ?? [])].filter((p) => url.pathname.startsWith(p)).sort((a, b) => b.length - a.length)[0];
    let fixture = prefix === undefined ? undefined : paths!.get(prefix);
    if (typeof fixture === 'function') fixture = await fixture({ path: url.pathname, query: url.searchParams, method: init?.method ?? 'GET', body: typeof init?.body === 'string' ? init.body : '' });
    if (!fixture) return new Response('no fixture', { status: 404 });
    const text = typeof fixture.body === 'string' ? fixture.body : JSON.stringify(fixture.body ?? null);
    return new Response(text, { status: fixture.status ?? 200, headers: { 'Content-Type': typeof fixture.body === 'string' ? 'text/plain' : 'application/json' } });
  });
}

beforeEach(() => {
  localStorage.clear();
  for (const [k, v] of Object.entries(ACCOUNT_STORAGE)) localStorage.setItem(k, v);
  localStorage.setItem('vesk-auth', JSON.stringify({ state: { flowState: 'authenticated', walletAddress: WALLET }, version: 0 }));
  localStorage.setItem('vesk-bookmarks-bookmarks', JSON.stringify([{ id: 'b1', url: 'https://example.org/docs?a=1', title: 'example.org', tag: 'General' }]));
  fixtureNetwork();
});
afterEach(() => vi.unstubAllGlobals());

describe('links the widgets open', () => {
  // id, the text of the fixture row clicked, the address opened.
  it.each<[string, string | RegExp, string]>([
    ['price-ticker', 'Bitcoin', `${PRICE_SITE}/en/coins/bitcoin`],
    ['dex_volume', 'Uniswap V3', `${DEX_SITE}/dex/Uniswap%20V3`],
    ['on-chain-alerts', /1\.500/, `${EXPLORER_SITE}/tx/0xaa01`],
    ['gmail-inbox', 'Engine notes', `${MAIL_SITE}/mail/u/0/#inbox/t-m1`],
    ['google-drive', 'Roadmap', 'https://docs.google.com/document/d/f1'],
    ['github-feed', /Faster parser/, 'https://github.com/grace/compiler/pull/42'],
    ['ci-status', 'Change 11 on ada/engine', 'https://github.com/ada/engine/actions/runs/11'],
    ['rss-reader', 'hn story 1', 'https://news.example/hn/1'],
    ['bookmarks', 'example.org', 'https://example.org/docs?a=1'],
  ])('%s: "%s" opens %s', async (id, rowText, address) => {
    const shell = installFakeShell({ open_external_url: { value: true } });
    render(<WidgetRenderer id={id} size="large" />);
    const row = await screen.findByText(rowText, undefined, { timeout: 5000 });
    fireEvent.click(row);
    await waitFor(() => expect(shell.callsOf('open_external_url')).toEqual([{ url: address }]));
  });
});
