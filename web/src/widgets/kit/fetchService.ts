import { serviceUrl } from './serviceUrl';

/** The longest an outside request may take; a widget polling faster gives up at its interval. */
export const REQUEST_LIMIT_MS = 30_000;

/**
 * Runs `fetch(url)` and `read` of its reply within `limitMs` (at most `REQUEST_LIMIT_MS`), or
 * until `signal` aborts. The limit is a plain timer, cleared once the reply is read, so a hung
 * service never stops a widget and a settled request leaves nothing behind.
 */
export async function fetchWithin<T>(
  url: string,
  read: (res: Response) => Promise<T>,
  { limitMs = REQUEST_LIMIT_MS, init, signal }: { limitMs?: number; init?: RequestInit; signal?: AbortSignal } = {},
): Promise<T> {
  const both = new AbortController();
  const onAbort = () => both.abort(signal?.reason);
  if (signal?.aborted) onAbort();
  else signal?.addEventListener('abort', onAbort, { once: true });
  const timer = setTimeout(() => both.abort(new DOMException('The request timed out', 'TimeoutError')), Math.min(limitMs, REQUEST_LIMIT_MS));
  try {
    const res = await fetch(url, { ...init, signal: both.signal });
    return await read(res);
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', onAbort);
  }
}

/**
 * A request to a service of origins.json that gives up after `limitMs` (so a hung service never
 * stops a widget) or when `signal` aborts. Rejects for a status that is not 2xx with "HTTP <status>".
 */
export function fetchServiceJson(
  name: string,
  path: string,
  options: { limitMs?: number; init?: RequestInit; signal?: AbortSignal } = {},
): Promise<unknown> {
  return fetchWithin(
    serviceUrl(name, path),
    (res) => {
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
      return res.json();
    },
    options,
  );
}

/**
 * Tries `routes` in order under one limit for them all (`limitMs`, at most `REQUEST_LIMIT_MS`):
 * each route may take an equal share of the time still left, so a hung first route leaves the
 * next its turn and the whole wait still ends in time. `read` gives a route's value, or throws to
 * go on to the next route; the last failure is the rejection.
 */
export async function fetchFirstOf<T>(routes: readonly string[], read: (res: Response) => Promise<T>, { limitMs = REQUEST_LIMIT_MS }: { limitMs?: number } = {}): Promise<T> {
  const end = Date.now() + Math.min(limitMs, REQUEST_LIMIT_MS);
  let last: unknown = new Error('Fetch failed');
  for (let i = 0; i < routes.length; i += 1) {
    const share = (end - Date.now()) / (routes.length - i);
    if (share <= 0) break;
    try {
      return await fetchWithin(routes[i], read, { limitMs: share });
    } catch (e) {
      last = e;
    }
  }
  throw last;
}
