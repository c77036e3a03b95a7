// Figures a user can trust: what is made up or estimated says so, an answer without the figures a
// widget reads shows its failure form (never "NaN" or an empty card), and an unreadable answer
// never replaces good cached data.
import { render, screen, waitFor } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeFetch, type FakeReply } from '../../test/fakeFetch';
import CpuMonitor from './CpuMonitor';
import DeFiPositions from './DeFiPositions';
import DexVolume from './DexVolume';
import GasTracker from './GasTracker';
import MemoryDisk from './MemoryDisk';
import OnChainAlerts from './OnChainAlerts';
import Portfolio from './Portfolio';
import PriceTicker from './PriceTicker';
import WeatherBrief from './WeatherBrief';

const WALLET = '0x1111111111111111111111111111111111111111';
const marks = (c: HTMLElement) => [...c.querySelectorAll('[data-sample-mark]')].map((m) => m.getAttribute('data-sample-mark'));

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('vesk-auth', JSON.stringify({ state: { flowState: 'authenticated', walletAddress: WALLET }, version: 0 }));
});
afterEach(() => vi.unstubAllGlobals());

describe('made-up and estimated figures are marked', () => {
  const fail: FakeReply = { status: 500, body: 'down' };
  const gasOk: FakeReply = { body: { status: '1', message: 'OK', result: { SafeGasPrice: '12', ProposeGasPrice: '18', FastGasPrice: '31' } } };
  const pricesOk: FakeReply = { body: { bitcoin: { usd: 91_000, usd_24h_change: 1 } } };
  it.each<[string, ReactElement, Record<string, FakeReply>, string, string[]]>([
    ['sample holdings', <Portfolio id="portfolio" size="medium" />, {}, 'Total Value', ['sample']],
    ['sample positions', <DeFiPositions id="defi-positions" size="medium" />, {}, 'total value', ['sample']],
    ['random gas when the explorer fails', <GasTracker id="gas-tracker" size="medium" />, { blockExplorer: fail }, 'L2 Comparison', ['sample']],
    ['read gas', <GasTracker id="gas-tracker" size="medium" />, { blockExplorer: gasOk }, 'L2 Comparison', []],
    ['placeholder prices when the service fails', <PriceTicker id="price-ticker" size="medium" />, { cryptoPrices: fail }, 'cached · retrying', ['sample']],
    ['read prices', <PriceTicker id="price-ticker" size="medium" />, { cryptoPrices: pricesOk }, '$91,000', []],
    ['the page’s memory estimate and the fixed disk row', <MemoryDisk id="memory-disk" size="medium" />, {}, 'Macintosh HD', ['estimate', 'sample']],
    ['the page’s CPU estimate', <CpuMonitor id="cpu-monitor" size="medium" />, {}, 'samples', ['estimate']],
  ])('%s', async (_name, widget, services, seen, expected) => {
    installFakeFetch(Object.fromEntries(Object.entries(services).map(([k, reply]) => [k, () => reply])));
    const { container } = render(widget);
    await screen.findByText(new RegExp(seen.replace(/[$·]/g, '.')), undefined, { timeout: 4000 });
    await waitFor(() => expect(marks(container)).toEqual(expected));
  });
});

describe('a success without the fields read', () => {
  it.each<[string, ReactElement, string, string]>([
    ['weather', <WeatherBrief id="weather-brief" size="medium" />, 'weather', 'no signal'],
    ['prices', <PriceTicker id="price-ticker" size="medium" />, 'cryptoPrices', 'cached · retrying'],
    ['DEX volumes', <DexVolume id="dex_volume" size="medium" />, 'dexAnalytics', 'no signal'],
  ])('%s: {} shows the failure form, no NaN and no empty card', async (_name, widget, service, failure) => {
    installFakeFetch({ [service]: () => ({ body: {} }) });
    const { container } = render(widget);
    expect(await screen.findByText(failure)).toBeInTheDocument();
    expect(container.textContent).not.toMatch(/NaN|\$0\b/);
  });

  it('an unreadable explorer answer keeps the cached transfers and says why', async () => {
    const cached = [{ hash: '0xaa01', direction: 'in', amount: 1.5, token: 'ETH', counterparty: '0x2222222222222222222222222222222222222222', ts: Date.now() - 60_000, error: false }];
    localStorage.setItem('vesk-widget-on-chain-alerts', JSON.stringify(cached));
    installFakeFetch({ blockExplorer: () => ({ body: '<html>not json' }) });
    render(<OnChainAlerts id="on-chain-alerts" size="medium" />);
    expect(await screen.findByText('cached')).toBeInTheDocument();
    expect(document.body).toHaveTextContent('1.500 ETH');
    expect(JSON.parse(localStorage.getItem('vesk-widget-on-chain-alerts')!)).toEqual(cached);
  });
});
