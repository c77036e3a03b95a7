// A loopback stand-in for every outside service named in src/services/origins.json. Each
// service answers under /<name>/ on one random 127.0.0.1 port; `routeServices` makes Chromium
// send the real origins there, so widgets keep building their URLs with `serviceUrl`.
//
//   const fake = await startFakeServices();
//   fake.serve('publicIp', '/', { body: { ip: '203.0.113.7' } });   // fixture (body, status, headers)
//   fake.set('publicIp', { status: 500 });    // every answer of the service gets that status
//   fake.set('publicIp', { delayMs: 800 });   // answers wait that long
//   fake.set('publicIp', { failTimes: 2 });   // the next two requests answer 503
//   fake.requests                              // [{ service, method, path }] in order
//   await openApp({ services: fake, ... })     // the harness routes every origin to the fake
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const ORIGINS = JSON.parse(readFileSync(fileURLToPath(new URL('../src/services/origins.json', import.meta.url)), 'utf8'));

/** [name, origin] for every service the page may reach: the https table, images, the local LLM. */
export function serviceOrigins() {
  const rows = [...ORIGINS.https, ...ORIGINS.images].map((s) => [s.name, s.origin]);
  for (const origin of ORIGINS.llm) rows.push(['llm', origin]);
  return rows;
}

/** Built-in fixtures; tests add or replace their own with `serve`. */
const DEFAULT_FIXTURES = {
  publicIp: { '/': { body: { ip: '203.0.113.7' } } },
};

const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, PUT, DELETE, OPTIONS',
  'access-control-allow-headers': '*',
};

export async function startFakeServices() {
  const fixtures = new Map(); // service -> Map(pathPrefix -> fixture)
  const switches = new Map(); // service -> { status, delayMs, failTimes }
  const requests = [];
  for (const [name, paths] of Object.entries(DEFAULT_FIXTURES)) {
    fixtures.set(name, new Map(Object.entries(paths)));
  }

  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const [, service = '', ...rest] = url.pathname.split('/');
    const path = '/' + rest.join('/');
    if (req.method === 'OPTIONS') {
      res.writeHead(204, CORS).end();
      return;
    }
    requests.push({ service, method: req.method, path: path + url.search });
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const text = Buffer.concat(chunks).toString('utf8');
    const sw = switches.get(service) ?? {};
    if (sw.delayMs) await new Promise((ok) => setTimeout(ok, sw.delayMs));
    if (sw.failTimes > 0) {
      sw.failTimes -= 1;
      res.writeHead(503, { ...CORS, 'content-type': 'text/plain' }).end('fake failure');
      return;
    }
    const table = fixtures.get(service);
    let fixture;
    if (table) {
      // The longest matching prefix wins.
      const match = [...table.keys()].filter((p) => path.startsWith(p)).sort((a, b) => b.length - a.length)[0];
      if (match !== undefined) fixture = table.get(match);
    }
    if (typeof fixture === 'function') fixture = await fixture({ path, query: url.searchParams, method: req.method, body: text });
    if (!fixture) {
      res.writeHead(sw.status ?? 404, { ...CORS, 'content-type': 'text/plain' }).end('no fixture');
      return;
    }
    const body = typeof fixture.body === 'string' ? fixture.body : JSON.stringify(fixture.body ?? null);
    const type = typeof fixture.body === 'string' ? 'text/plain; charset=utf-8' : 'application/json';
    res.writeHead(sw.status ?? fixture.status ?? 200, { ...CORS, 'content-type': type, ...(fixture.headers ?? {}) }).end(body);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const base = `http://127.0.0.1:${server.address().port}`;

  return {
    base,
    requests,
    /** Adds or replaces a fixture: `{ body, status, headers }` or a function of `{ path, query, method, body }` (the request's text) giving one. */
    serve(service, pathPrefix, fixture) {
      if (!fixtures.has(service)) fixtures.set(service, new Map());
      fixtures.get(service).set(pathPrefix, fixture);
    },
    /** Switches for one service: `status` (forced), `delayMs`, `failTimes`; merged over the current ones. */
    set(service, sw) {
      switches.set(service, { ...(switches.get(service) ?? {}), ...sw });
    },
    reset() {
      switches.clear();
      requests.length = 0;
    },
    /** Routes every origin of origins.json in a Playwright context to this server. */
    async route(context) {
      // Two names may share an origin (calendar feeds and site icons both live on Google's
      // hosts): the first name of origins.json answers for it.
      const routed = new Set();
      for (const [name, origin] of serviceOrigins()) {
        if (routed.has(origin)) continue;
        routed.add(origin);
        await context.route(`${origin}/**`, async (route) => {
          const request = route.request();
          const u = new URL(request.url());
          try {
            const headers = { ...request.headers() };
            delete headers.host;
            const reply = await fetch(`${base}/${name}${u.pathname}${u.search}`, {
              method: request.method(),
              headers,
              body: ['GET', 'HEAD'].includes(request.method()) ? undefined : request.postDataBuffer() ?? undefined,
            });
            await route.fulfill({
              status: reply.status,
              headers: Object.fromEntries(reply.headers.entries()),
              body: Buffer.from(await reply.arrayBuffer()),
            });
          } catch {
            await route.abort('failed').catch(() => {});
          }
        });
      }
    },
    close: () => new Promise((ok) => server.close(() => ok())),
  };
}
