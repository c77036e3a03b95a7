// `fetch` in unit tests, answered by the name of the outside service in services/origins.json
// ("llm" for the local LLM server): each service has a handler, every call is recorded, and an
// address of no known service is refused as the window's policy would refuse it.
import { vi } from 'vitest';
import table from '../services/origins.json';

export interface FakeRequest {
  service: string;
  method: string;
  path: string;
  body: unknown;
}
export type FakeReply = { status?: number; body?: unknown } | Error;
export type FakeHandler = (req: FakeRequest) => FakeReply | Promise<FakeReply>;

function originMatches(pattern: string, origin: string): boolean {
  if (!pattern.includes('*')) return pattern === origin;
  const [scheme, host] = pattern.split('://*.');
  return origin.startsWith(`${scheme}://`) && origin.endsWith(`.${host}`);
}

export function serviceOf(url: URL): string | null {
  if (table.llm.includes(url.origin)) return 'llm';
  for (const row of [...table.https, ...table.images]) if (originMatches(row.origin, url.origin)) return row.name;
  return null;
}

export function installFakeFetch(handlers: Record<string, FakeHandler>) {
  const calls: FakeRequest[] = [];
  const fetchFake = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
    const service = serviceOf(url);
    const method = init?.method ?? 'GET';
    let body: unknown = init?.body;
    if (typeof body === 'string') {
      try {
        body = JSON.parse(body);
      } catch {
        // kept as text
      }
    }
    const req = { service: service ?? url.origin, method, path: url.pathname + url.search, body };
    calls.push(req);
    const handler = service ? handlers[service] : undefined;
    if (!handler) throw new TypeError('Failed to fetch');
    const reply = await handler(req);
    if (reply instanceof Error) throw reply;
    const status = reply.status ?? 200;
    const text = typeof reply.body === 'string' ? reply.body : JSON.stringify(reply.body ?? null);
    return new Response(text, { status, headers: { 'Content-Type': typeof reply.body === 'string' ? 'text/plain' : 'application/json' } });
  });
  vi.stubGlobal('fetch', fetchFake);
  return { calls, callsTo: (service: string) => calls.filter((c) => c.service === service) };
}
