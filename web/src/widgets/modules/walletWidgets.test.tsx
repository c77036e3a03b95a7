import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import DeFiPositions, { SAMPLE_POSITIONS, groupByProtocol, healthColour } from './DeFiPositions';
import OnChainAlerts, { amountText, chainAge, readExplorerAnswer, toTransfer } from './OnChainAlerts';
import Portfolio, { SAMPLE_HOLDINGS, weightedChange } from './Portfolio';
import WhaleAlerts, { drawTransfers, whaleAge, whaleColour, whaleValueText } from './WhaleAlerts';
import XFeed from './XFeed';
import { moneyText } from '../kit';

const WALLET = '0xAbCdEf0123456789aBcDeF0123456789AbCdEf01';
const signIn = (walletAddress: string | null = WALLET) =>
  localStorage.setItem('vesk-auth', JSON.stringify({ state: { flowState: 'authenticated', walletAddress }, version: 0 }));

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('sample wallet widgets', () => {
  it.each([[1_234_567, '$1.23M'], [41_700, '$41.7K'], [999.5, '$999.50'], [1_000, '$1.0K']])('money %s', (v, t) =>
    expect(moneyText(v)).toBe(t),
  );

  it('Portfolio: $41.7K and +2.07 % for any wallet; none without one', () => {
    expect(weightedChange(SAMPLE_HOLDINGS).toFixed(2)).toBe('2.07');
    const { unmount } = render(<Portfolio id="portfolio" size="medium" />);
    expect(screen.getByText('no wallet connected')).toBeInTheDocument();
    expect(screen.getByText('settings → wallet')).toBeInTheDocument();
    unmount();
    signIn();
    render(<Portfolio id="positions" size="large" />);
    expect(screen.getByTestId('portfolio-total')).toHaveTextContent('$41.7K');
    expect(screen.getByTestId('portfolio-change')).toHaveTextContent('+2.07%');
    expect(screen.getByText('0xAbCd…Ef01')).toBeInTheDocument();
    expect(screen.getAllByRole('listitem')).toHaveLength(5);
  });

  it('DeFiPositions: groups by total, largest first, with health colours', () => {
    expect(groupByProtocol(SAMPLE_POSITIONS).map((g) => g.protocol)).toEqual(['Lido', 'Aave', 'Curve', 'Uniswap', 'Compound']);
    expect([2, 1.9, 1.5, 1.4].map(healthColour)).toEqual(['var(--vk-accent)', 'var(--vk-warn)', 'var(--vk-warn)', 'var(--vk-bad)']);
    signIn();
    render(<DeFiPositions id="defi_dashboard" size="medium" />);
    const groups = screen.getAllByTestId('defi-group');
    expect(groups.map((g) => g.firstElementChild?.firstElementChild?.textContent)).toEqual(['Lido', 'Aave', 'Curve', 'Uniswap', 'Compound']);
    expect(within(groups[1]).getAllByText('HF 2.8')).toHaveLength(2);
    expect(screen.getByText('$37.8K')).toBeInTheDocument();
  });

  it('an unreadable auth entry counts as no wallet', () => {
    localStorage.setItem('vesk-auth', '{oops');
    render(<DeFiPositions id="defi-positions" size="small" />);
    expect(screen.getByText('no wallet connected')).toBeInTheDocument();
  });
});

describe('WhaleAlerts', () => {
  it('draws twelve, drops those under the threshold, newest first', () => {
    let n = 0;
    const seq = [0, 0, 0.1, 0.2, 0.3, 0.9];
    const random = () => seq[n++ % seq.length];
    const list = drawTransfers(1_000_000, 10_000_000, random);
    expect(list.every((t) => t.valueUsd >= 1_000_000)).toBe(true);
    expect(list.length).toBeLessThanOrEqual(12);
    expect([...list].sort((a, b) => b.timestamp - a.timestamp)).toEqual(list);
    // r1 = 0, r2 = 0 gives half the threshold: dropped.
    expect(drawTransfers(1_000_000, 0, () => 0)).toEqual([]);
  });

  it.each([
    [2e9, '$2.0B', 'var(--vk-accent-2)'], [1.5e8, '$150.0M', 'var(--vk-accent-2)'], [2.5e7, '$25.0M', 'var(--vk-bad)'], [5e6, '$5.0M', 'var(--vk-warn)'], [950_000, '$950K', 'var(--vk-warn)'],
  ])('value %s reads %s in %s', (v, text, colour) => {
    expect(whaleValueText(v)).toBe(text);
    expect(whaleColour(v)).toBe(colour);
  });

  it.each([[30_000, 'just now'], [5 * 60_000, '5m ago'], [3 * 3_600_000, '3h ago'], [50 * 3_600_000, '2d ago']])('%s ms ago', (ago, t) =>
    expect(whaleAge(1e9 - ago, 1e9)).toBe(t),
  );

  it('shows 4 when small, redraws every minute and on a threshold change', () => {
    vi.useFakeTimers();
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    render(<WhaleAlerts id="whale-alerts" size="small" />);
    expect(screen.getAllByTestId('whale-row')).toHaveLength(4);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '50000000' } });
    expect(screen.getAllByTestId('whale-row')[0]).toHaveTextContent(whaleValueText(50_000_000 * 101));
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getAllByTestId('whale-row')).toHaveLength(4);
  });
});

describe('OnChainAlerts', () => {
  const tx = (over: Record<string, string> = {}) => ({
    hash: '0xhash', from: '0x1111111111111111111111111111111111111111', to: WALLET.toLowerCase(), value: '1500000000000000000',
    timeStamp: '1700000000', isError: '0', txreceipt_status: '1', ...over,
  });

  it.each([
    ['in', tx(), { direction: 'in', counterparty: '0x1111111111111111111111111111111111111111', amount: 1.5, ts: 1_700_000_000_000, error: false }],
    ['out', tx({ from: WALLET, to: '0x2222' }), { direction: 'out', counterparty: '0x2222' }],
    ['self', tx({ from: WALLET.toUpperCase(), to: WALLET }), { direction: 'self' }],
    ['failed receipt', tx({ txreceipt_status: '0' }), { error: true }],
    ['error flag', tx({ isError: '1' }), { error: true }],
  ])('%s', (_n, raw, expected) => expect(toTransfer(raw, WALLET)).toMatchObject(expected));

  it.each([
    ['HTTP failure', 503, false, {}, 'HTTP 503'],
    ['status 0 with a result text', 200, true, { status: '0', message: 'NOTOK', result: 'Invalid API Key' }, 'Invalid API Key'],
    ['status 0 with a message only', 200, true, { status: '0', message: 'NOTOK' }, 'NOTOK'],
    ['status 0 and nothing', 200, true, { status: '0' }, 'API error'],
  ])('%s fails with its text', (_n, status, ok, body, text) => {
    expect(() => readExplorerAnswer(status, ok, body, WALLET)).toThrow(text);
  });

  it('"No transactions found" is an empty list; an answer without its list is an error', () => {
    expect(readExplorerAnswer(200, true, { status: '0', message: 'No transactions found', result: [] }, WALLET)).toEqual([]);
    expect(readExplorerAnswer(200, true, { status: '0', message: 'No transactions found' }, WALLET)).toEqual([]);
    expect(() => readExplorerAnswer(200, true, { status: '1', result: 'x' }, WALLET)).toThrow('the explorer sent no transaction list');
    expect(() => readExplorerAnswer(200, true, {}, WALLET)).toThrow('the explorer sent no transaction list');
  });

  it.each([[0, '0'], [0.00005, '<0.0001'], [0.5, '0.5000'], [12.3456, '12.346'], [12_345.6, '12,346']])('amount %s', (v, t) =>
    expect(amountText(v)).toBe(t),
  );
  it.each([[10_000, 'just now'], [120_000, '2m'], [7_200_000, '2h'], [172_800_000, '2d']])('age %s', (ago, t) =>
    expect(chainAge(1e12 - ago, 1e12)).toBe(t),
  );

  it('asks nothing without a wallet', () => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    render(<OnChainAlerts id="on-chain-alerts" size="medium" />);
    expect(screen.getByText('connect wallet to track chain')).toBeInTheDocument();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('lists, caches, and keeps the cached list with a mark after a failure', async () => {
    signIn();
    const fetchMock = vi.fn().mockResolvedValueOnce(
      new Response(JSON.stringify({ status: '1', message: 'OK', result: [tx(), tx({ hash: '0xself', from: WALLET, to: WALLET, txreceipt_status: '0' })] })),
    );
    vi.stubGlobal('fetch', fetchMock);
    const { unmount } = render(<OnChainAlerts id="on_chain_alerts" size="medium" />);
    await screen.findAllByTestId('chain-row');
    const url = new URL(String(fetchMock.mock.calls[0][0]));
    expect(url.pathname + url.search).toBe(`/api?module=account&action=txlist&address=${WALLET}&page=1&offset=10&sort=desc`);
    const rows = screen.getAllByTestId('chain-row');
    expect(rows[0]).toHaveTextContent('+1.500 ETH');
    expect(rows[0]).toHaveTextContent('from 0x1111...1111');
    expect(rows[1]).toHaveTextContent('↺');
    expect(rows[1]).toHaveTextContent('FAIL');
    expect(JSON.parse(localStorage.getItem('vesk-widget-on_chain_alerts')!)).toHaveLength(2);
    unmount();

    fetchMock.mockResolvedValueOnce(new Response('busy', { status: 429 }));
    render(<OnChainAlerts id="on_chain_alerts" size="medium" />);
    expect(screen.getAllByTestId('chain-row')).toHaveLength(2); // from the cache at once
    expect(await screen.findByTitle('Cached: HTTP 429')).toHaveTextContent('cached');
  });

  it('a failure with nothing cached says so', async () => {
    signIn();
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('Failed to fetch')));
    render(<OnChainAlerts id="on-chain-alerts" size="small" />);
    expect(await screen.findByText('error · Failed to fetch')).toBeInTheDocument();
  });
});

describe('XFeed', () => {
  it.each([['small', 1, false], ['medium', 3, true], ['large', 4, true]] as const)('%s shows %s posts', (size, posts, tiles) => {
    render(<XFeed id="x_feed" size={size} />);
    expect(screen.getAllByTestId('x-post')).toHaveLength(posts);
    expect(screen.queryByText('12 lists') !== null).toBe(tiles);
    expect(screen.getByText('seeded social tape')).toBeInTheDocument();
    expect(screen.getByText('SIM')).toBeInTheDocument();
  });
});

describe('OnChainAlerts and the signed-in wallet', () => {
  it('reads the chain once when a wallet appears through another page, and again for another wallet', async () => {
    const fetchMock = vi.fn(async (_url: string) => new Response(JSON.stringify({ status: '0', message: 'No transactions found', result: [] })));
    vi.stubGlobal('fetch', fetchMock);
    render(<OnChainAlerts id="on-chain-alerts" size="medium" />);
    expect(fetchMock).not.toHaveBeenCalled();
    signIn();
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'vesk-auth' }));
    });
    expect(await screen.findByText('no signal')).toBeInTheDocument();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    signIn('0x9999999999999999999999999999999999999999');
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'vesk-auth' }));
    });
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(2));
    expect(String(fetchMock.mock.calls[1][0])).toContain('0x9999999999999999999999999999999999999999');
  });
});
