import { serviceUrl } from './serviceUrl';

/** The longest an outside request may take; a widget polling faster gives up at its interval. */
export const REQUEST_LIMIT_MS = 30_000;

function eitherSignal(a: AbortSignal, b: AbortSignal): AbortSignal {
  if (typeof AbortSignal.any === 'function') return AbortSignal.any([a, b]);
  const both = new AbortController();
  for (const s of [a, b]) {
    if (s.aborted) both.abort(s.reason);
    else s.addEventListener('abort', () => both.abort(s.reason), { once: true });
  }
  return both.signal;
}

/**
 * A request to a service of origins.json that gives up after `limitMs` (so a hung service never
 * stops a widget) or when `signal` aborts. Rejects for a status that is not 2xx with "HTTP <status>".
 */
export async function fetchServiceJson(
  name: string,
  path: string,
  { limitMs = REQUEST_LIMIT_MS, init, signal }: { limitMs?: number; init?: RequestInit; signal?: AbortSignal } = {},
): Promise<unknown> {
  const limit = AbortSignal.timeout(Math.min(limitMs, REQUEST_LIMIT_MS));
  const res = await fetch(serviceUrl(name, path), { ...init, signal: signal ? eitherSignal(signal, limit) : limit });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  return res.json();
}

/** The reply value as a record, or an empty one. */
export const asRecord = (v: unknown): Record<string, unknown> => (v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

/** A number from a number or a numeric text; NaN otherwise. */
export function toNumber(v: unknown): number {
  if (typeof v === 'number') return v;
  if (typeof v === 'string' && v.trim() !== '') return Number(v);
  return Number.NaN;
}
