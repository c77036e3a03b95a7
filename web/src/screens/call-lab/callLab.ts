// The call lab's addresses and its probe of the relay.
import { DEFAULT_RELAY_URL } from '../../relay/relayUrl';
import { timeAgo } from '../../text/timeAgo';

export type Role = 'mac' | 'ios';
export type Mode = 'video' | 'voice';
export type LabTheme = 'dark' | 'light';
export type Readiness = 'checking' | 'ready' | 'blocked';

export const DEFAULT_ROOM = 'vesk-call-lab';
export const ROOM_MAX = 80;
export const PROBE_TIMEOUT_MS = 4_000;
export const PROBE_INTERVAL_MS = 15_000;

export interface CallLabProbe {
  health: Readiness;
  route: Readiness;
  latencyMs: number | null;
  checkedAt: number | null;
  error: string | null;
}

export const initialProbe = (): CallLabProbe => ({ health: 'checking', route: 'checking', latencyMs: null, checkedAt: null, error: null });

/** The relay's HTTP base for the lab: settings, else the live connection, else the default. */
export function toCallLabBase(settingsUrl: string | null | undefined, relayUrl: string | null | undefined): string {
  let url = (settingsUrl ?? relayUrl ?? DEFAULT_RELAY_URL).trim();
  if (url === '') url = DEFAULT_RELAY_URL;
  if (!/^[a-z][a-z0-9+.-]*:\/\//i.test(url)) url = `http://${url}`;
  url = url.replace(/^wss:/i, 'https:').replace(/^ws:/i, 'http:');
  return url.replace(/\/+$/, '');
}

/** Letters, digits and ". _ : -" stay; every other character becomes "-"; at most 80; blank gives the default. */
export function cleanRoom(room: string): string {
  const cleaned = room.trim().replace(/[^A-Za-z0-9._:-]/g, '-').slice(0, ROOM_MAX);
  return cleaned === '' ? DEFAULT_ROOM : cleaned;
}

export const peerRoleOf = (role: Role): Role => (role === 'mac' ? 'ios' : 'mac');

/** Throws for a base that is no URL: the screen's boundary then shows its failure panel. */
export function labLink(base: string, room: string, role: Role, mode: Mode, theme: LabTheme): string {
  const url = new URL(`${base}/call-lab`);
  for (const [k, v] of [['room', room], ['role', role], ['mode', mode], ['theme', theme]]) url.searchParams.set(k, v);
  return url.toString();
}

/** "pending" without a time, "now" under 5 s, "{n}s" under a minute, else whole minutes and "m". */
export function checkedAge(checkedAt: number | null, now: number): string {
  if (checkedAt === null) return 'pending';
  return timeAgo(checkedAt, now, { fresh: { underMs: 5_000, text: 'now' }, largest: 'm', round: true, suffix: '' });
}

/**
 * One probe: /health and /call-lab at the same time, both given up after 4 s. `fetchImpl` and
 * `clock` are the page's unless a test hands its own.
 */
export async function probeRelay(
  base: string,
  fetchImpl: typeof fetch = fetch,
  clock: () => number = () => performance.now(),
): Promise<CallLabProbe> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new Error(`Call Lab probe timed out after ${PROBE_TIMEOUT_MS / 1_000}s`)), PROBE_TIMEOUT_MS);
  const started = clock();
  try {
    const [health, page] = await Promise.all([
      fetchImpl(`${base}/health`, { cache: 'no-store', signal: abort.signal }),
      fetchImpl(`${base}/call-lab`, { cache: 'no-store', signal: abort.signal, headers: { Accept: 'text/html' } }),
    ]);
    let body: unknown = null;
    try {
      body = await health.json();
    } catch {
      body = null;
    }
    const healthy = health.ok && body !== null && typeof body === 'object' && (body as { ok?: unknown }).ok === true;
    const latencyMs = Math.round(clock() - started);
    const probe: CallLabProbe = {
      health: healthy ? 'ready' : 'blocked',
      route: page.ok ? 'ready' : 'blocked',
      latencyMs,
      checkedAt: Date.now(),
      error: null,
    };
    if (probe.health !== 'ready' || probe.route !== 'ready') probe.error = `HTTP ${health.status}/${page.status}`;
    return probe;
  } catch (e) {
    const reason = abort.signal.aborted ? abort.signal.reason : e;
    const message = reason instanceof Error && reason.message ? reason.message : 'Call Lab probe failed';
    return { health: 'blocked', route: 'blocked', latencyMs: null, checkedAt: Date.now(), error: message };
  } finally {
    clearTimeout(timer);
  }
}
