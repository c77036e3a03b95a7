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
//   await openApp({ services: fake, proxied: true, ... })   // the same through a loopback proxy
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

/**
 * The service name that answers for `origin` ("https://host[:port]" or "http://host:port"), by
 * the table's origins, `*.` standing for any subdomain; the first name of a shared origin; null
 * for any other origin and for one that is not an address at all.
 */
export function serviceForOrigin(origin) {
  if (!URL.canParse(origin)) return null;
  const { protocol, host } = new URL(origin);
  for (const [name, pattern] of serviceOrigins()) {
    const p = new URL(pattern.replace('*.', 'wildcard.'));
    if (p.protocol !== protocol) continue;
    if (pattern.includes('://*.') ? host.endsWith(p.host.slice('wildcard'.length)) : host === p.host) return name;
  }
  return null;
}

// A certificate for the proxy's TLS end, made for the run and removed with it (the browser is
// told to take it: it names no real host).
function makeCertificate() {
  const dir = mkdtempSync(join(tmpdir(), 'vesk-fake-tls-'));
  try {
    const key = join(dir, 'key.pem');
    const cert = join(dir, 'cert.pem');
    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', key, '-out', cert, '-days', '1', '-subj', '/CN=vesk-fake-services'], { stdio: 'ignore' });
    return { key: readFileSync(key), cert: readFileSync(cert) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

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

  const handle = async (req, res) => {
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
  };
  const server = createServer(handle);
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const proxies = [];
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
    /**
     * A loopback HTTP proxy that answers every origin of origins.json from this fake, with no
     * per-request round trip through the test's process (as `route` makes): HTTPS through
     * CONNECT, ended here with a certificate of the run's own, plain HTTP (the local LLM) by
     * absolute address. Any other host is refused. Returns `{ url, close }`.
     */
    async proxy() {
      const tls = createTlsServer(makeCertificate(), (req, res) => forward(req, res, `https://${req.headers.host ?? ''}`));
      const forward = (req, res, origin) => {
        const name = serviceForOrigin(origin);
        if (!name) {
          res.writeHead(403, { 'content-type': 'text/plain' }).end('not a service of origins.json');
          return;
        }
        const { pathname, search } = new URL(req.url ?? '/', origin);
        req.url = `/${name}${pathname}${search}`;
        void handle(req, res);
      };
      const front = createServer((req, res) => {
        let url;
        try {
          url = new URL(req.url ?? '');
        } catch {
          res.writeHead(400).end();
          return;
        }
        req.url = url.pathname + url.search;
        forward(req, res, url.origin);
      });
      front.on('connect', (req, socket, head) => {
        if (serviceForOrigin(`https://${req.url ?? ''}`.replace(/:443$/, '')) === null) {
          socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
          return;
        }
        socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
        if (head.length) socket.unshift(head);
        tls.emit('connection', socket);
      });
      const sockets = new Set();
      front.on('connection', (socket) => {
        sockets.add(socket);
        socket.on('close', () => sockets.delete(socket));
      });
      await new Promise((ok) => front.listen(0, '127.0.0.1', ok));
      const close = () =>
        new Promise((ok) => {
          for (const socket of sockets) socket.destroy();
          tls.close();
          front.close(() => ok());
        });
      proxies.push(close);
      return { url: `http://127.0.0.1:${front.address().port}`, close };
    },
    close: async () => {
      await Promise.all(proxies.splice(0).map((close) => close()));
      await new Promise((ok) => server.close(() => ok()));
    },
  };
}
