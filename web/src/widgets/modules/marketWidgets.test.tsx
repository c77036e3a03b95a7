import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import DexVolume, { readDexOverview, shortVolume } from './DexVolume';
import GasTracker, { GAS_REFRESH_MS, readGasOracle, tierColour, verdict } from './GasTracker';
import HyperliquidDashboard, { chartPaths, HL_CHART_CANDLES, largeText, markText, readCloses, readMarkets } from './HyperliquidDashboard';
import MarketSentiment, { band, needleEnd, readIndex, trendPoints } from './MarketSentiment';
import PriceTicker, { changeLine, changeText, priceText, readPrices, sparklinePoints } from './PriceTicker';

const json = (v: unknown, status = 200) => new Response(JSON.stringify(v), { status, headers: { 'Content-Type': 'application/json' } });

let fetchMock: ReturnType<typeof vi.fn>;
beforeEach(() => {
  localStorage.clear();
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('PriceTicker', () => {
  it.each([[84_512.4, '$84,512'], [1_000, '$1,000'], [3.456, '$3.46'], [0.12345, '$0.1235']])('price %s', (p, t) => expect(priceText(p)).toBe(t));
  it.each([[0, '+0.00%'], [1.234, '+1.23%'], [-2.5, '-2.50%']])('change %s', (k, t) => expect(changeText(k)).toBe(t));

  it('reads the coins in order, leaves missing ones out, takes a missing change as 0', () => {
    const rows = readPrices({ solana: { usd: 140 }, bitcoin: { usd: 84_000, usd_24h_change: -1.5 } });
    expect(rows.map((r) => [r.symbol, r.price, r.change24h])).toEqual([['BTC', 84_000, -1.5], ['SOL', 140, 0]]);
    // r = 0 at the middle of the draw: the last point is p × (1 − k/100 × 1/7).
    expect(changeLine(100, 7)[6]).toBeCloseTo(99);
    expect(changeLine(100, 7)).toEqual(changeLine(100, 7)); // drawn from the figures alone, the same every time
    expect(sparklinePoints([5])).toBeNull();
    expect(sparklinePoints([2, 2])).toBe('0.0,20.0 60.0,20.0');
  });

  it('a first failure shows no prices and says so; a later one keeps the real rows as cached', async () => {
    fetchMock.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    const first = render(<PriceTicker id="price-ticker" size="medium" />);
    expect(await screen.findByText('no prices yet · retrying')).toBeInTheDocument();
    expect(screen.getByText('Failed to fetch')).toBeInTheDocument();
    expect(screen.queryAllByTestId('price-row')).toHaveLength(0);
    first.unmount();

    vi.useFakeTimers();
    fetchMock.mockResolvedValueOnce(json({ bitcoin: { usd: 90_000, usd_24h_change: 2 } })).mockRejectedValueOnce(new TypeError('offline'));
    render(<PriceTicker id="crypto_tracker" size="small" />);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('$90,000')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(60_000));
    expect(screen.getByText('$90,000')).toBeInTheDocument();
    expect(screen.getByText('cached · retrying')).toBeInTheDocument();
  });
});

describe('HyperliquidDashboard', () => {
  const reply = (prevHype: string) => [
    { universe: [{ name: 'BTC' }, { name: 'HYPE' }, { name: 'DOGE' }] },
    [
      { markPx: '90000', prevDayPx: '88000', openInterest: '1000', dayNtlVlm: '1', funding: '0.0001' },
      { markPx: '25.5', prevDayPx: prevHype, openInterest: '2000000', dayNtlVlm: '350000000', funding: '0.0000125' },
      { markPx: '0.1', prevDayPx: '0.1', openInterest: '1', dayNtlVlm: '1', funding: '0' },
    ],
  ];

  it.each([[Number.NaN, '—'], [1234.6, '$1,235'], [25.5, '$25.50'], [0.12345, '$0.1235']])('mark %s', (v, t) => expect(markText(v)).toBe(t));
  it.each([[2.5e9, '$2.50B'], [5.4e7, '$54M'], [12_345, '$12K'], [512.6, '$513'], [Number.NaN, '—']])('amount %s', (v, t) => expect(largeText(v)).toBe(t));

  it('rows only for listed coins, in order; a previous price of 0 gives "—" and counts as up', () => {
    const { rows, hype } = readMarkets(reply('0'));
    expect(rows.map((r) => r.symbol)).toEqual(['HYPE-PERP', 'BTC-PERP']);
    expect(rows[0]).toMatchObject({ change: '—', up: true, oi: '$51M' });
    expect(rows[1]).toMatchObject({ mark: '$90,000', change: '+2.3%', up: true });
    expect(hype).toMatchObject({ mark: 25.5, dayVolume: 350_000_000 });
    const noInterest = reply('24');
    delete (noInterest[1] as Record<string, string>[])[1].openInterest;
    expect(readMarkets(noInterest).rows[0].oi).toBe('—');
    expect(chartPaths([1])).toBeNull();
    expect(chartPaths([1, 1])?.line).toBe('M0.0 58.0L180.0 58.0');
  });

  it('charts the latest candles of a huge answer', () => {
    const candles = Array.from({ length: 200_000 }, (_, i) => ({ c: String(i) }));
    const closes = readCloses(candles);
    expect(closes).toHaveLength(HL_CHART_CANDLES);
    expect(closes.at(-1)).toBe(199_999);
    expect(readCloses({ not: 'a list' })).toEqual([]);
    expect(chartPaths(candles.map((_, i) => i))?.line.startsWith('M0.0 58.0')).toBe(true); // no spread into Math.min
  });

  it('goes LIVE, asks for the chart once, and stays LIVE through a failure', async () => {
    vi.useFakeTimers();
    fetchMock.mockImplementation(async (_url: string, init: RequestInit) => {
      const body = JSON.parse(String(init.body));
      if (body.type === 'candleSnapshot') return json([{ c: '24' }, { c: '25' }, { c: 'x' }, { c: '26' }]);
      return json(reply('24'));
    });
    render(<HyperliquidDashboard id="hyperliquid-dashboard" size="medium" />);
    expect(screen.getByTestId('hl-badge')).toHaveTextContent('SYNC');
    expect(screen.getByText('live perps · api.hyperliquid.xyz')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByTestId('hl-badge')).toHaveTextContent('LIVE');
    expect(screen.getByTestId('hl-tile-FUNDING')).toHaveTextContent('0.0013%');
    expect(screen.getByRole('img', { name: 'HYPE, last 18 hours' })).toBeInTheDocument();
    fetchMock.mockRejectedValue(new TypeError('offline'));
    await act(async () => vi.advanceTimersByTimeAsync(20_000));
    expect(screen.getByTestId('hl-badge')).toHaveTextContent('LIVE');
    expect(screen.getAllByTestId('hl-row')).toHaveLength(2);
    const chartCalls = fetchMock.mock.calls.filter(([, init]) => JSON.parse(String(init.body)).type === 'candleSnapshot');
    expect(chartCalls).toHaveLength(1);
  });

  it('is OFFLINE when the first answer fails', async () => {
    fetchMock.mockRejectedValue(new TypeError('offline'));
    render(<HyperliquidDashboard id="hyperliquid_dashboard" size="small" />);
    await vi.waitFor(() => expect(screen.getByTestId('hl-badge')).toHaveTextContent('OFFLINE'));
  });
});

describe('GasTracker', () => {
  it('reads the oracle: a standard below 1 gwei shows 0, the verdict at 0.9 × standard is average', () => {
    const gas = readGasOracle({ status: '1', result: { SafeGasPrice: '0.5', ProposeGasPrice: '0.8', FastGasPrice: '1.2' } });
    expect(gas).toMatchObject({ slow: 0, standard: 0, fast: 1 });
    const real = readGasOracle({ status: '1', result: { SafeGasPrice: '18', ProposeGasPrice: '22.7', FastGasPrice: '30' } })!;
    expect(real.l2.map((r) => r.gwei)).toEqual([0.44, 0.55, 0.33]);
    expect(verdict(real.standard, real.avg24h).text).toBe('Average gas levels');
    expect(readGasOracle({ status: '0', result: 'rate limited' })).toBeNull();
  });

  it.each([[19, 'var(--vk-accent)'], [20, 'var(--vk-warn)'], [49, 'var(--vk-warn)'], [50, 'var(--vk-bad)']])('tier %s', (g, c) =>
    expect(tierColour(g)).toBe(c),
  );
  it.each([[10, 20, 'Good time to transact'], [30, 20, 'Gas is elevated'], [26, 20, 'Average gas levels']])('verdict %s/%s', (s, a, t) =>
    expect(verdict(s, a).text).toBe(t),
  );

  it('a failing explorer shows its failure, never made-up prices; a later failure keeps the prices read', async () => {
    fetchMock.mockResolvedValueOnce(json({ status: '0' }, 500));
    const first = render(<GasTracker id="gas_tracker" size="medium" />);
    expect(await screen.findByText('no signal · retrying')).toBeInTheDocument();
    expect(screen.getByText('HTTP 500')).toBeInTheDocument();
    expect(screen.queryByTestId('gas-standard')).toBeNull();
    first.unmount();

    vi.useFakeTimers();
    fetchMock
      .mockResolvedValueOnce(json({ status: '1', message: 'OK', result: { SafeGasPrice: '12', ProposeGasPrice: '18', FastGasPrice: '31' } }))
      .mockRejectedValueOnce(new TypeError('offline'));
    render(<GasTracker id="gas_tracker" size="medium" />);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByTestId('gas-standard')).toHaveTextContent('18');
    await act(async () => vi.advanceTimersByTimeAsync(GAS_REFRESH_MS));
    expect(screen.getByTestId('gas-standard')).toHaveTextContent('18');
    expect(screen.getByText('cached · retrying')).toBeInTheDocument();
  });
});

describe('MarketSentiment', () => {
  it.each([[25, 'Extreme Fear'], [26, 'Fear'], [45, 'Fear'], [46, 'Neutral'], [55, 'Neutral'], [56, 'Greed'], [75, 'Greed'], [76, 'Extreme Greed']])(
    '%s is %s',
    (v, label) => expect(band(v).label).toBe(label),
  );

  it('points the needle left at 0, up at 50, right at 100', () => {
    const at = (v: number) => {
      const p = needleEnd(v);
      return [Math.round(p.x), Math.round(p.y)];
    };
    expect([at(0), at(50), at(100)]).toEqual([[18, 72], [70, 20], [122, 72]]);
  });

  it('reads values oldest first, dropping those that are not numbers; none fails', () => {
    const points = readIndex({ data: [{ value: '60', value_classification: 'Greed', timestamp: '1700000100' }, { value: 'n/a' }, { value: '40', value_classification: 'Fear', timestamp: '1700000000' }] });
    expect(points).toEqual([{ value: 40, classification: 'Fear', ts: 1_700_000_000_000 }, { value: 60, classification: 'Greed', ts: 1_700_000_100_000 }]);
    expect(() => readIndex({ data: [] })).toThrow();
  });

  it('keeps the seven latest of a long answer and draws it without a stack overflow', async () => {
    const data = Array.from({ length: 160_000 }, (_, i) => ({ value: String(i % 100), value_classification: 'x', timestamp: String(1_700_000_000 - i * 86_400) }));
    const points = readIndex({ data });
    expect(points.map((p) => p.value)).toEqual([6, 5, 4, 3, 2, 1, 0]);
    expect(trendPoints(Array.from({ length: 200_000 }, (_, i) => i % 100))).toHaveLength(200_000);
    localStorage.setItem('vesk-widget-market-sentiment', JSON.stringify(Array.from({ length: 30 }, (_, i) => ({ value: i, classification: 'c', ts: i }))));
    fetchMock.mockResolvedValueOnce(json({ data }));
    render(<MarketSentiment id="market-sentiment" size="medium" />);
    expect(screen.getByTestId('sentiment-value')).toHaveTextContent(/^29$/); // the cache's latest, while asking
    await waitFor(() => expect(screen.getByTestId('sentiment-value')).toHaveTextContent(/^0$/));
    expect(JSON.parse(localStorage.getItem('vesk-widget-market-sentiment')!)).toHaveLength(7);
  });

  it('writes the cache, and shows it marked after a failure', async () => {
    fetchMock.mockResolvedValueOnce(json({ data: [{ value: '72', value_classification: 'Greed', timestamp: '1700000000' }, { value: '30', timestamp: '1699990000' }] }));
    const first = render(<MarketSentiment id="market-sentiment" size="medium" />);
    expect(await screen.findByTestId('sentiment-value')).toHaveTextContent('72');
    expect(JSON.parse(localStorage.getItem('vesk-widget-market-sentiment')!)).toHaveLength(2);
    first.unmount();
    fetchMock.mockRejectedValueOnce(new TypeError('offline'));
    render(<MarketSentiment id="market-sentiment" size="medium" />);
    expect(screen.getByTestId('sentiment-band')).toHaveTextContent('Greed');
    expect(await screen.findByText('cached')).toBeInTheDocument();
  });

  it('without data says no signal with the error', async () => {
    fetchMock.mockResolvedValueOnce(json({}, 503));
    render(<MarketSentiment id="market_sentiment" size="small" />);
    expect(await screen.findByText('no signal')).toBeInTheDocument();
    expect(screen.getByText('HTTP 503')).toBeInTheDocument();
  });
});

describe('DexVolume', () => {
  const protocol = (name: string, volume: number, chains: string[] = ['Ethereum'], change: number | null = 1) => ({ name, total24h: volume, change_1d: change, chains });

  it('keeps the ten largest above 0, the total from the chart else the sum', () => {
    const many = Array.from({ length: 12 }, (_, i) => protocol(`P${i}`, (i + 1) * 1e6));
    const data = readDexOverview({ protocols: [...many, protocol('Zero', 0)], totalDataChart: [[1, 5], [2, 9e9]] }, 0);
    expect(data.rows).toHaveLength(10);
    expect(data.rows[0].name).toBe('P11');
    expect(data.total).toBe(9e9);
    expect(readDexOverview({ protocols: many.slice(0, 2), totalDataChart: [[2, 0]] }, 0).total).toBe(3e6);
    expect(readDexOverview({ protocols: [{ displayName: 'D', totalVolume24h: 5 }, {}] }, 0).rows).toEqual([{ name: 'D', volume: 5, change: null, chains: [] }]);
  });

  it.each([[2.5e9, '$2.50B'], [5.45e6, '$5.5M'], [12_345, '$12K'], [999, '$999']])('volume %s', (v, t) => expect(shortVolume(v)).toBe(t));

  it('shows three chain badges and "+1" for five chains, and a link title per exchange', async () => {
    fetchMock.mockResolvedValueOnce(json({ protocols: [protocol('Uniswap V3', 2e9, ['Ethereum', 'Arbitrum', 'Base', 'Polygon', 'BSC'])] }));
    render(<DexVolume id="dex_volume" size="medium" />);
    const row = await screen.findByTestId('dex-row');
    expect(row.querySelectorAll('[data-testid="dex-chain"]')).toHaveLength(3);
    expect(row).toHaveTextContent('+1');
    expect(screen.getByTitle('Open Uniswap V3 on DefiLlama')).toBeInTheDocument();
    expect(screen.getByTestId('dex-total')).toHaveTextContent('$2.00B');
  });

  it('a first failure says no signal and when it retries', async () => {
    fetchMock.mockRejectedValueOnce(new TypeError('offline'));
    render(<DexVolume id="dex_volume" size="medium" />);
    expect(await screen.findByText('retrying in 2m')).toBeInTheDocument();
  });
});
