import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import RssReader, { fetchFeed, feedFromInput, itemAge, parseFeed } from './RssReader';
import WeatherBrief, { readForecast, weatherIcon } from './WeatherBrief';
import { REQUEST_LIMIT_MS } from '../kit';

const FEED = { name: 'Example', url: 'https://feeds.example/rss' };
const rss = (items: string) => `<?xml version="1.0"?><rss version="2.0"><channel><title>x</title>${items}</channel></rss>`;

let fetchMock: ReturnType<typeof vi.fn>;
beforeEach(() => {
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('feed parsing', () => {
  it('reads RSS items: text, link, plain description of at most 200 characters, date', () => {
    const xml = rss(
      `<item><title> Hello </title><link>https://a.example/1</link><description><![CDATA[<p>Big <b>news</b><img src="x" onerror="window.__ran=1"></p>${'x'.repeat(300)}]]></description><pubDate>Tue, 10 Jun 2025 12:00:00 GMT</pubDate></item>`,
    );
    const [item] = parseFeed(xml, FEED, 5);
    expect(item).toMatchObject({ id: 'Example-0', title: 'Hello', link: 'https://a.example/1', source: 'Example', pubDate: Date.parse('2025-06-10T12:00:00Z'), read: false });
    expect(item.description.startsWith('Big news')).toBe(true);
    expect(item.description).toHaveLength(200);
    expect((window as { __ran?: number }).__ran).toBeUndefined();
  });

  it('reads Atom entries with a link in href only; a missing date is the fetch time; 20 at most', () => {
    const entries = Array.from({ length: 25 }, (_, i) => `<entry><title>e${i}</title><link href=" https://b.example/${i} "/><summary>s</summary></entry>`).join('');
    const items = parseFeed(`<feed xmlns="http://www.w3.org/2005/Atom">${entries}</feed>`, FEED, 1234);
    expect(items).toHaveLength(20);
    expect(items[3]).toMatchObject({ link: 'https://b.example/3', pubDate: 1234, description: 's' });
  });

  it('a body that is not a feed gives no items', () => {
    expect(parseFeed('<html><body>busy</body>', FEED, 0)).toEqual([]);
    expect(parseFeed('not xml at all <', FEED, 0)).toEqual([]);
  });

  it.each([
    ['the proxy answers, even with no feed: the direct route is not tried', ['ok-empty'], 1, 0],
    ['the proxy fails: the direct route is read', ['fail', 'ok-one'], 2, 1],
  ])('%s', async (_n, answers, calls, count) => {
    const body = { 'ok-empty': '<html/>', 'ok-one': rss('<item><title>t</title></item>') } as Record<string, string>;
    for (const a of answers) {
      if (a === 'throw') fetchMock.mockRejectedValueOnce(new TypeError('down'));
      else if (a === 'fail') fetchMock.mockResolvedValueOnce(new Response('no', { status: 502 }));
      else fetchMock.mockResolvedValueOnce(new Response(body[a]));
    }
    expect(await fetchFeed(FEED, 0)).toHaveLength(count);
    expect(fetchMock).toHaveBeenCalledTimes(calls);
    expect(String(fetchMock.mock.calls[0][0])).toContain(`/raw?url=${encodeURIComponent(FEED.url)}`);
  });

  it('both routes failing is a failure, not an empty feed', async () => {
    fetchMock.mockRejectedValueOnce(new TypeError('down')).mockResolvedValueOnce(new Response('no', { status: 502 }));
    await expect(fetchFeed(FEED, 0)).rejects.toThrow('HTTP 502');
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it.each([[59 * 60_000, '59m ago'], [3_600_000, '1h ago'], [86_400_000, '1d ago']])('age %s', (ms, t) => expect(itemAge(0, ms)).toBe(t));
  it.each([[' https://news.example.org/feed ', 'news.example.org'], ['not a url', 'not a url'], ['  ', null]])('feed from %j', (text, name) =>
    expect(feedFromInput(text)?.name ?? null).toBe(name),
  );
});

describe('RssReader', () => {
  it('against feeds that never answer: the proxy and the feed share one 30 s wait, then a failure with a retry', async () => {
    vi.useFakeTimers();
    const hung: string[] = [];
    vi.stubGlobal('fetch', (input: string, init?: RequestInit) => {
      hung.push(String(input));
      return new Promise((_, fail) => init?.signal?.addEventListener('abort', () => fail(init.signal?.reason)));
    });
    try {
      render(<RssReader id="rss-reader" size="medium" />);
      await act(async () => vi.advanceTimersByTimeAsync(0));
      expect(screen.getByText('loading…')).toBeInTheDocument();
      await act(async () => vi.advanceTimersByTimeAsync(REQUEST_LIMIT_MS / 2));
      expect(hung.filter((u) => !u.includes('/raw?'))).toHaveLength(2); // each feed's own address had its turn
      await act(async () => vi.advanceTimersByTimeAsync(REQUEST_LIMIT_MS / 2));
      expect(screen.queryByText('loading…')).toBeNull();
      expect(screen.getByRole('alert')).toHaveTextContent('no feed answered');
      vi.stubGlobal('fetch', () => Promise.resolve(new Response(rss('<item><title>back</title></item>'))));
      fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
      await act(async () => vi.advanceTimersByTimeAsync(0));
      expect(screen.getAllByText('back')).toHaveLength(2);
      expect(screen.queryByRole('alert')).toBeNull();
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });

  it('merges newest first, marks both items of one host read, and keeps each on screen', async () => {
    fetchMock.mockImplementation(async (url: string) => {
      if (url.includes('/raw?')) return new Response('no', { status: 500 });
      if (url.includes('hnrss')) return new Response(rss('<item><title>old</title><pubDate>Mon, 01 Jan 2024 00:00:00 GMT</pubDate></item>'));
      if (url.includes('techcrunch')) return new Response(rss('<item><title>new</title><pubDate>Mon, 01 Jan 2025 00:00:00 GMT</pubDate></item>'));
      return new Response(rss('<item><title>same host</title></item>'));
    });
    render(<RssReader id="rss-reader" size="medium" />);
    await screen.findByText('new');
    expect(screen.getAllByTestId('rss-item').map((i) => i.querySelector('span')?.textContent)).toEqual(['new', 'old']);

    for (const url of ['https://dup.example/a', 'https://dup.example/b']) {
      fireEvent.click(screen.getByTitle('Add feed'));
      fireEvent.change(screen.getByPlaceholderText('Feed URL'), { target: { value: url } });
      fireEvent.keyDown(screen.getByPlaceholderText('Feed URL'), { key: 'Enter' });
    }
    await vi.waitFor(() => expect(screen.getAllByText('same host')).toHaveLength(2), 5_000);
    fireEvent.click(screen.getAllByText('same host')[0]);
    const rows = screen.getAllByTestId('rss-item').filter((r) => r.textContent?.includes('same host'));
    expect(rows.map((r) => r.style.opacity)).toEqual(['0.5', '0.5']);

    fireEvent.click(screen.getByRole('button', { name: 'Remove TechCrunch' }));
    await vi.waitFor(() => expect(screen.queryByText('new')).toBeNull(), 5_000);
  });
});

describe('WeatherBrief', () => {
  it.each([[0, 'sun'], [48, 'cloud'], [80, 'cloud-rain'], [82, 'cloud-rain'], [86, 'cloud-snow'], [99, 'cloud-lightning'], [7, 'thermometer']])('code %s', (c, icon) => expect(weatherIcon(c)).toBe(icon));

  it('shows the rounded figures and three day tiles; "no signal" with a retry on failure', async () => {
    const forecast = {
      current: { temperature_2m: 21.6, weather_code: 2, relative_humidity_2m: 64, wind_speed_10m: 11.4 },
      daily: { time: ['2025-06-10', '2025-06-11', '2025-06-12'], temperature_2m_max: [24.4, 25.6, 23], temperature_2m_min: [15.5, 16, 14.2], weather_code: [0, 61, 95] },
    };
    expect(readForecast(forecast).days.map((d) => d.day)).toEqual(['Tue', 'Wed', 'Thu']);
    fetchMock.mockResolvedValueOnce(new Response('', { status: 503 })).mockResolvedValueOnce(new Response(JSON.stringify(forecast)));
    render(<WeatherBrief id="weather" size="medium" />);
    fireEvent.click(await screen.findByRole('button', { name: 'retry' }));
    expect(await screen.findByTestId('weather-temperature')).toHaveTextContent('22°');
    expect(screen.getByText('NEW YORK')).toBeInTheDocument();
    expect(screen.getByText('HUM 64%')).toBeInTheDocument();
    expect(screen.getByText('WND 11km/h')).toBeInTheDocument();
    expect(screen.getAllByTestId('weather-day')).toHaveLength(3);
    const url = new URL(String(fetchMock.mock.calls[0][0]));
    expect(url.searchParams.get('latitude')).toBe('40.71');
    expect(url.searchParams.get('forecast_days')).toBe('3');
    await act(async () => undefined);
  });
});
