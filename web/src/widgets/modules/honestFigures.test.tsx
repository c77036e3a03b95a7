// Figures a user can trust: what is made up or estimated says so, an answer without the figures a
// widget reads shows its failure form (never "NaN" or an empty card), and an unreadable answer
// never replaces good cached data.
import { render, screen, waitFor } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeFetch, type FakeReply } from '../../test/fakeFetch';
import { installFakeShell, type FakeAnswer } from '../../test/fakeShell';
import BatteryStatus from './BatteryStatus';
import CpuMonitor from './CpuMonitor';
import DeFiPositions from './DeFiPositions';
import DexVolume from './DexVolume';
import GasTracker from './GasTracker';
import MemoryDisk from './MemoryDisk';
import NetworkSpeed from './NetworkSpeed';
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

describe('every figure is measured, or marked as not', () => {
  const fail: FakeReply = { status: 500, body: 'down' };
  const gasOk: FakeReply = { body: { status: '1', message: 'OK', result: { SafeGasPrice: '12', ProposeGasPrice: '18', FastGasPrice: '31' } } };
  const pricesOk: FakeReply = { body: { bitcoin: { usd: 91_000, usd_24h_change: 1 } } };
  const GIB = 1024 ** 3;
  const memoryDisk = { total_memory: 16 * GIB, used_memory: 4 * GIB, available_memory: 12 * GIB, total_swap: 0, used_swap: 0, disks: [{ mount: '/', total: 100 * GIB, available: 75 * GIB, fs_type: 'ext4' }] };
  let sent = 0;
  // Each call counts 2 MiB more received and 1 MiB more sent.
  const counters = () => {
    sent += 1;
    return { interfaces: [{ name: 'lo', received: 9e9, transmitted: 9e9 }, { name: 'eth0', received: sent * 2 * 1024 ** 2, transmitted: sent * 1024 ** 2 }] };
  };
  // [what, widget, services, back end (null: a plain browser), a text seen, marks, a text never seen]
  it.each<[string, ReactElement, Record<string, FakeReply>, Record<string, FakeAnswer> | null, string, string[], RegExp]>([
    ['sample holdings', <Portfolio id="portfolio" size="medium" />, {}, null, 'Total Value', ['sample'], /NaN/],
    ['sample positions', <DeFiPositions id="defi-positions" size="medium" />, {}, null, 'total value', ['sample'], /NaN/],
    ['gas when the explorer fails: no made-up prices', <GasTracker id="gas-tracker" size="medium" />, { blockExplorer: fail }, null, 'no signal · retrying', [], /gwei/],
    ['read gas', <GasTracker id="gas-tracker" size="medium" />, { blockExplorer: gasOk }, null, 'L2 Comparison', [], /NaN/],
    ['prices when the service fails: no placeholders, nothing called cached', <PriceTicker id="price-ticker" size="medium" />, { cryptoPrices: fail }, null, 'no prices yet · retrying', [], /\$|cached/],
    ['read prices', <PriceTicker id="price-ticker" size="medium" />, { cryptoPrices: pricesOk }, null, '$91,000', [], /cached/],
    ['memory and disks in the window, as the system measured them', <MemoryDisk id="memory-disk" size="medium" />, {}, { system_memory_disk: { value: memoryDisk } }, '25.0 GB / 100.0 GB', [], /Macintosh/],
    ['memory and disks in a browser without heap figures', <MemoryDisk id="memory-disk" size="medium" />, {}, null, 'this browser gives no memory or disk figures', [], /Macintosh|RAM/],
    ['the battery in the window, as the system reads it', <BatteryStatus id="battery-status" size="medium" />, {}, { system_battery: { value: { percentage: 64, charging: false, time_remaining_mins: 90, cycle_count: null, health_percent: null } } }, '1h 30m', [], /72%/],
    ['the battery in the window when the system has no reading', <BatteryStatus id="battery-status" size="medium" />, {}, { system_battery: { value: null } }, 'Battery status unavailable', [], /%/],
    ['the battery in a browser without the interface', <BatteryStatus id="battery-status" size="medium" />, {}, null, 'Battery status unavailable', [], /%/],
    ['throughput in the window from the interface counters', <NetworkSpeed id="network-speed" size="small" />, {}, { system_network_stats: counters }, 'KB/s', [], /—/],
    ['throughput in a browser: its own downloads, and no upload figure', <NetworkSpeed id="network-speed" size="small" />, {}, null, 'Throughput', ['estimate'], /Up \d/],
    ['the page’s CPU estimate', <CpuMonitor id="cpu-monitor" size="medium" />, {}, null, 'samples', ['estimate'], /NaN/],
  ])('%s', async (_name, widget, services, backEnd, seen, expected, never) => {
    sent = 0;
    installFakeFetch(Object.fromEntries(Object.entries(services).map(([k, reply]) => [k, () => reply])));
    if (backEnd) installFakeShell(backEnd);
    const { container } = render(widget);
    await screen.findAllByText(new RegExp(seen.replace(/[$·()]/g, '.')), undefined, { timeout: 4000 });
    await waitFor(() => expect(marks(container)).toEqual(expected));
    expect(container.textContent).not.toMatch(never);
  });

  it('throughput in the window reads both directions from two counter readings', async () => {
    sent = 0;
    installFakeShell({ system_network_stats: counters });
    const { container } = render(<NetworkSpeed id="network-speed" size="small" />);
    await waitFor(() => expect(container.querySelector('[data-up]')?.textContent).toMatch(/B\/s$/), { timeout: 5000 });
    expect(container.querySelector('[data-down]')?.textContent).toMatch(/B\/s$/);
  });
});

describe('a success without the fields read', () => {
  it.each<[string, ReactElement, string, string]>([
    ['weather', <WeatherBrief id="weather-brief" size="medium" />, 'weather', 'no signal'],
    ['prices', <PriceTicker id="price-ticker" size="medium" />, 'cryptoPrices', 'no prices yet · retrying'],
    ['DEX volumes', <DexVolume id="dex_volume" size="medium" />, 'dexAnalytics', 'no signal'],
    ['gas', <GasTracker id="gas-tracker" size="medium" />, 'blockExplorer', 'no signal · retrying'],
  ])('%s: {} shows the failure form, no NaN and no empty card', async (_name, widget, service, failure) => {
    installFakeFetch({ [service]: () => ({ body: {} }) });
    const { container } = render(widget);
    expect(await screen.findByText(failure)).toBeInTheDocument();
    expect(container.textContent).not.toMatch(/NaN|\$0\b/);
  });

  it.each([
    ['not JSON', '<html>not json'],
    ['an object without its list', {}],
    ['a success whose list is no list', { status: '1', message: 'OK', result: 'soon' }],
  ])('an explorer answer that is %s keeps the cached transfers and says why', async (_, body) => {
    const cached = [{ hash: '0xaa01', direction: 'in', amount: 1.5, token: 'ETH', counterparty: '0x2222222222222222222222222222222222222222', ts: Date.now() - 60_000, error: false }];
    localStorage.setItem('vesk-widget-on-chain-alerts', JSON.stringify(cached));
    installFakeFetch({ blockExplorer: () => ({ body }) });
    render(<OnChainAlerts id="on-chain-alerts" size="medium" />);
    expect(await screen.findByText('cached')).toBeInTheDocument();
    expect(document.body).toHaveTextContent('1.500 ETH');
    expect(JSON.parse(localStorage.getItem('vesk-widget-on-chain-alerts')!)).toEqual(cached);
  });
});
