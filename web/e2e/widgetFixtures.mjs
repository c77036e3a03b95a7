// Answers of the outside services for the widgets that read them, served by the loopback fake
// (e2e/fakeServices.mjs). `serveWidgetFixtures(fake)` installs them all; `WIDGET_SERVICES`
// says which services each widget asks, so a test can make exactly those fail.

const HOUR = 3_600_000;
const iso = (msAgo) => new Date(Date.now() - msAgo).toISOString();

export const WALLET = '0x1111111111111111111111111111111111111111';
const OTHER = '0x2222222222222222222222222222222222222222';

/** Local-storage entries that connect the account widgets and track two repositories. */
export const ACCOUNT_STORAGE = {
  'vesk-widget-gmail-inbox-token': 'mail-token',
  'vesk-widget-google-drive-token': 'drive-token',
  'vesk-widget-google-calendar-url': 'https://calendar.google.com/calendar/ical/ada%40example.com/private-abc/basic.ics',
  'vesk-widget-github-token': 'code-token',
  'vesk-widget-github-username': 'ada',
  'vesk-widget-ci-status-repos': JSON.stringify(['ada/engine', 'ada/site']),
};

/** id → the services of origins.json it asks (none for the widgets on sample data). */
export const WIDGET_SERVICES = {
  'price-ticker': ['cryptoPrices'],
  'hyperliquid-dashboard': ['perpExchange'],
  'gas-tracker': ['blockExplorer'],
  'market-sentiment': ['fearGreed'],
  dex_volume: ['dexAnalytics'],
  'weather-brief': ['weather'],
  'rss-reader': ['corsProxy', 'newsHackerNews', 'newsTechCrunch'],
  'gmail-inbox': ['mail'],
  'google-calendar': ['corsProxy', 'google'],
  'google-drive': ['drive'],
  'github-feed': ['codeHosting'],
  'ci-status': ['codeHosting'],
  portfolio: [],
  'defi-positions': [],
  'whale-alerts': [],
  'on-chain-alerts': ['blockExplorer'],
  'x-feed': [],
};

function rss(title, n) {
  const items = Array.from({ length: n }, (_, i) => `<item><title>${title} story ${i + 1}</title><link>https://news.example/${title}/${i + 1}</link>
<description>&lt;p&gt;Summary &lt;b&gt;${i + 1}&lt;/b&gt; of the day&lt;/p&gt;</description><pubDate>${new Date(Date.now() - (i * 2 + (title === 'hn' ? 0 : 1)) * HOUR).toUTCString()}</pubDate></item>`);
  return `<?xml version="1.0"?><rss version="2.0"><channel><title>${title}</title>${items.join('\n')}</channel></rss>`;
}

function ics() {
  const day = (offset, h, m) => {
    const d = new Date();
    d.setDate(d.getDate() + offset);
    d.setHours(h, m, 0, 0);
    const p = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}${p(d.getMonth() + 1)}${p(d.getDate())}T${p(d.getHours())}${p(d.getMinutes())}00`;
  };
  const allDay = (offset) => day(offset, 0, 0).slice(0, 8);
  return [
    'BEGIN:VCALENDAR',
    'VERSION:2.0',
    'BEGIN:VEVENT',
    `DTSTART:${day(0, 23, 0)}`,
    `DTEND:${day(0, 23, 45)}`,
    'SUMMARY:Late review\\, with notes',
    'LOCATION:Room 4',
    'END:VEVENT',
    'BEGIN:VEVENT',
    `DTSTART;VALUE=DATE:${allDay(1)}`,
    'SUMMARY:Conference day',
    'END:VEVENT',
    'BEGIN:VEVENT',
    `DTSTART;TZID=Europe/Paris:${day(1, 9, 0)}`,
    `DTEND;TZID=Europe/Paris:${day(1, 10, 1)}`,
    'SUMMARY:Standup with a very long ti',
    '\ttle folded onto two lines',
    'END:VEVENT',
    'END:VCALENDAR',
  ].join('\r\n');
}

const event = (id, type, payload, minutesAgo) => ({
  id: String(id),
  type,
  actor: { login: 'grace', avatar_url: 'https://avatars.githubusercontent.com/u/1?v=4' },
  repo: { name: 'grace/compiler' },
  payload,
  created_at: iso(minutesAgo * 60_000),
});

const run = (id, repo, status, conclusion, minutesAgo, seconds) => ({
  id,
  name: 'build',
  status,
  conclusion,
  display_title: `Change ${id} on ${repo}`,
  head_branch: 'main',
  html_url: `https://github.com/${repo}/actions/runs/${id}`,
  created_at: iso(minutesAgo * 60_000),
  updated_at: iso(minutesAgo * 60_000 - seconds * 1000),
});

/** Installs a fixture for every service a widget asks. */
export function serveWidgetFixtures(fake) {
  fake.serve('cryptoPrices', '/api/v3/simple/price', {
    body: {
      bitcoin: { usd: 91_234.5, usd_24h_change: 1.82 },
      ethereum: { usd: 3_312.4, usd_24h_change: -0.74 },
      solana: { usd: 151.2, usd_24h_change: 3.1 },
      hyperliquid: { usd: 27.45, usd_24h_change: -2.2 },
    },
  });
  fake.serve('perpExchange', '/info', ({ body }) => {
    const ask = JSON.parse(body || '{}');
    if (ask.type === 'candleSnapshot') {
      return { body: Array.from({ length: 18 }, (_, i) => ({ t: i, c: String(25 + Math.sin(i / 2) * 1.5 + i * 0.1) })) };
    }
    return {
      body: [
        { universe: [{ name: 'BTC' }, { name: 'ETH' }, { name: 'SOL' }, { name: 'HYPE' }] },
        [
          { markPx: '91200', prevDayPx: '89800', openInterest: '31000', dayNtlVlm: '4100000000', funding: '0.0000125' },
          { markPx: '3310', prevDayPx: '3340', openInterest: '520000', dayNtlVlm: '1900000000', funding: '0.00001' },
          { markPx: '151.1', prevDayPx: '147', openInterest: '2100000', dayNtlVlm: '410000000', funding: '0.00002' },
          { markPx: '27.41', prevDayPx: '28.02', openInterest: '14000000', dayNtlVlm: '350000000', funding: '0.0000125' },
        ],
      ],
    };
  });
  fake.serve('blockExplorer', '/api', ({ query }) => {
    if (query.get('module') === 'gastracker') {
      return { body: { status: '1', message: 'OK', result: { SafeGasPrice: '12', ProposeGasPrice: '18', FastGasPrice: '31' } } };
    }
    const ts = (m) => String(Math.floor((Date.now() - m * 60_000) / 1000));
    return {
      body: {
        status: '1',
        message: 'OK',
        result: [
          { hash: '0xaa01', from: OTHER, to: WALLET, value: '1500000000000000000', timeStamp: ts(3), isError: '0' },
          { hash: '0xaa02', from: WALLET, to: OTHER, value: '250000000000000000', timeStamp: ts(95), isError: '0' },
          { hash: '0xaa03', from: WALLET, to: OTHER, value: '0', timeStamp: ts(60 * 30), isError: '1' },
        ],
      },
    };
  });
  fake.serve('fearGreed', '/fng/', {
    body: { data: [62, 58, 55, 49, 44, 47, 40].map((v, i) => ({ value: String(v), value_classification: 'x', timestamp: String(Math.floor(Date.now() / 1000) - i * 86_400) })) },
  });
  fake.serve('dexAnalytics', '/overview/dexs', {
    body: {
      totalDataChart: [[1, 2_000_000_000], [2, 2_480_000_000]],
      protocols: [
        { name: 'Uniswap V3', total24h: 1_200_000_000, change_1d: 4.2, chains: ['Ethereum', 'Arbitrum', 'Base', 'Polygon', 'Optimism'] },
        { name: 'PancakeSwap AMM', total24h: 640_000_000, change_1d: -3.1, chains: ['BSC'] },
        { name: 'Raydium', total24h: 410_000_000, change_1d: 12.5, chains: ['Solana'] },
        { name: 'Aerodrome', total24h: 230_000_000, change_1d: null, chains: ['Base'] },
      ],
    },
  });
  fake.serve('weather', '/v1/forecast', {
    body: {
      current: { temperature_2m: 7.6, weather_code: 3, wind_speed_10m: 14.2, relative_humidity_2m: 71 },
      daily: { time: ['2026-12-16', '2026-12-17', '2026-12-18'], weather_code: [3, 61, 0], temperature_2m_max: [9.1, 6.4, 4.2], temperature_2m_min: [2.3, 1.1, -2.5] },
    },
  });
  fake.serve('corsProxy', '/raw', ({ query }) => {
    const url = query.get('url') ?? '';
    if (url.startsWith('https://hnrss.org/')) return { body: rss('hn', 20) };
    if (url.startsWith('https://techcrunch.com/')) return { body: rss('tc', 20) };
    if (url.startsWith('https://calendar.google.com/')) return { body: ics() };
    return { status: 404, body: 'unknown' };
  });
  fake.serve('newsHackerNews', '/', { body: rss('hn', 20) });
  fake.serve('newsTechCrunch', '/', { body: rss('tc', 20) });
  fake.serve('google', '/calendar/', { body: ics() });
  fake.serve('mail', '/gmail/v1/users/me/messages', ({ path }) => {
    const id = path.split('/').pop();
    if (id === 'messages') return { body: { messages: [{ id: 'm1' }, { id: 'm2' }, { id: 'm3' }] } };
    const mails = {
      m1: ['"Lovelace, Ada" <ada@example.com>', 'Engine notes', ['UNREAD', 'INBOX'], 20],
      m2: ['grace@example.com', 'Compiler release', ['INBOX'], 60 * 5],
      m3: ['Alan Turing <alan@example.com>', 'Lunch on Friday?', ['INBOX'], 60 * 50],
    };
    const [from, subject, labelIds, minutesAgo] = mails[id] ?? mails.m1;
    return {
      body: {
        id,
        threadId: `t-${id}`,
        labelIds,
        snippet: `About ${subject.toLowerCase()}`,
        payload: { headers: [{ name: 'From', value: from }, { name: 'Subject', value: subject }, { name: 'Date', value: new Date(Date.now() - minutesAgo * 60_000).toUTCString() }] },
      },
    };
  });
  fake.serve('drive', '/drive/v3/files', {
    body: {
      files: [
        { id: 'f1', name: 'Roadmap', mimeType: 'application/vnd.google-apps.document', modifiedTime: iso(40 * 60_000), webViewLink: 'https://docs.google.com/document/d/f1' },
        { id: 'f2', name: 'Budget 2027', mimeType: 'application/vnd.google-apps.spreadsheet', modifiedTime: iso(5 * HOUR), webViewLink: 'https://docs.google.com/spreadsheets/d/f2' },
        { id: 'f3', name: 'Designs', mimeType: 'application/vnd.google-apps.folder', modifiedTime: iso(30 * HOUR), webViewLink: 'https://drive.google.com/drive/folders/f3' },
        { id: 'f4', name: 'photo.png', mimeType: 'image/png', size: '1572864', modifiedTime: iso(9 * 24 * HOUR), webViewLink: 'https://drive.google.com/file/d/f4' },
      ],
    },
  });
  fake.serve('codeAvatars', '/u/', {
    body: '<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22"><circle cx="11" cy="11" r="11" fill="#7c5cff"/></svg>',
    headers: { 'content-type': 'image/svg+xml' },
  });
  fake.serve('codeHosting', '/users/', {
    body: [
      event(1, 'PushEvent', { ref: 'refs/heads/main', size: 3, commits: [{}, {}, {}] }, 4),
      event(2, 'PullRequestEvent', { action: 'opened', number: 42, pull_request: { title: 'Faster parser', html_url: 'https://github.com/grace/compiler/pull/42' } }, 30),
      event(3, 'WatchEvent', {}, 90),
      event(4, 'ReleaseEvent', { release: { tag_name: 'v2.1.0', html_url: 'https://github.com/grace/compiler/releases/v2.1.0' } }, 60 * 26),
    ],
  });
  fake.serve('codeHosting', '/repos/', ({ path }) => {
    const repo = path.split('/').slice(2, 4).join('/');
    const runs = repo === 'ada/engine'
      ? [run(11, repo, 'completed', 'success', 12, 3725), run(10, repo, 'completed', 'failure', 140, 59)]
      : [run(21, repo, 'in_progress', null, 2, 0)];
    return { body: { workflow_runs: runs } };
  });
}
