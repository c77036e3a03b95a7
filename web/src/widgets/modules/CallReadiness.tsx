import { useCallback, useEffect, useState } from 'react';
import { errorText, fetchWithin, isRecord, NUMERIC, smallButton, usePoll, useStripForm, WidgetBody, type WidgetProps } from '../kit';
import { Icon } from '../../components/Icon';
import { DEFAULT_RELAY_URL, isUuid } from '../../relay/relayUrl';
import { useAuthStore } from '../../stores/authStore';
import { useRelayStore } from '../../stores/relayStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { checkAge } from '../logic/checkAge';

export interface IceResult {
  at: number;
  error: string | null;
  source: string | null;
  turnEnabled: boolean;
  servers: number;
  ttlSeconds: number | null;
  warning: string | null;
}
export type Permission = 'granted' | 'prompt' | 'denied' | 'unsupported' | 'unknown';
export interface MediaResult {
  at: number;
  audioInputs: number;
  videoInputs: number;
  mic: Permission;
  camera: Permission;
  error: string | null;
}

/** The relay's HTTP origin: "ws" (any case) becomes "http", trailing slashes go; blank is the default. */
export function relayHttpOrigin(url: string | null | undefined): string {
  const text = (url ?? '').trim() || DEFAULT_RELAY_URL;
  return text.replace(/^ws/i, 'http').replace(/\/+$/, '');
}

/** "Missing" for none, a text of at most 13 characters as it is, else its ends around "...". */
export function shorten(text: string | null | undefined): string {
  if (!text) return 'Missing';
  return text.length <= 13 ? text : `${text.slice(0, 6)}...${text.slice(-4)}`;
}

const failureText = (e: unknown, fallback: string) => errorText(e) || fallback;

/** Within the 30 s between checks. */
export const ICE_LIMIT_MS = 15_000;

export async function checkIce(origin: string, token: string | null): Promise<IceResult> {
  const base: IceResult = { at: Date.now(), error: null, source: null, turnEnabled: false, servers: 0, ttlSeconds: null, warning: null };
  if (!token) return { ...base, error: 'Missing relay token' };
  try {
    // A relay that never answers must not leave the check (and the media check beside it) pending.
    const reply = await fetchWithin(`${origin}/api/webrtc/ice-servers`, async (res) => ({ status: res.status, ok: res.ok, body: res.ok ? ((await res.json()) as unknown) : null }), {
      limitMs: ICE_LIMIT_MS,
      init: { headers: { Authorization: `Bearer ${token}` } },
    });
    if (!reply.ok) return { ...base, at: Date.now(), error: `ICE ${reply.status}` };
    const body = reply.body;
    if (!isRecord(body)) throw new Error('ICE answer is not an object');
    return {
      ...base,
      at: Date.now(),
      source: typeof body.source === 'string' ? body.source : null,
      turnEnabled: body.turnEnabled === true,
      servers: Array.isArray(body.iceServers) ? body.iceServers.length : 0,
      ttlSeconds: typeof body.ttlSeconds === 'number' ? body.ttlSeconds : null,
      warning: typeof body.warning === 'string' ? body.warning : null,
    };
  } catch (e) {
    return { ...base, at: Date.now(), error: failureText(e, 'ICE check failed') };
  }
}

async function permission(name: 'microphone' | 'camera'): Promise<Permission> {
  if (!navigator.permissions?.query) return 'unsupported';
  try {
    const state = (await navigator.permissions.query({ name: name as PermissionName })).state;
    return state === 'granted' || state === 'prompt' || state === 'denied' ? state : 'unknown';
  } catch {
    return 'unknown';
  }
}

export async function checkMedia(): Promise<MediaResult> {
  const none = { audioInputs: 0, videoInputs: 0 };
  if (!navigator.mediaDevices?.enumerateDevices) {
    return { at: Date.now(), ...none, mic: 'unsupported', camera: 'unsupported', error: 'Media devices unavailable' };
  }
  const [devices, mic, camera] = await Promise.all([
    navigator.mediaDevices.enumerateDevices().then(
      (list) => ({ list, error: null as string | null }),
      (e: unknown) => ({ list: [] as MediaDeviceInfo[], error: failureText(e, 'Media check failed') }),
    ),
    permission('microphone'),
    permission('camera'),
  ]);
  return {
    at: Date.now(),
    audioInputs: devices.list.filter((d) => d.kind === 'audioinput').length,
    videoInputs: devices.list.filter((d) => d.kind === 'videoinput').length,
    mic,
    camera,
    error: devices.error,
  };
}

export interface ReadinessFacts {
  walletAddress: string | null;
  relayToken: string | null;
  sessionExpiry: number | null;
  deviceId: string | null;
  relayStatus: string;
  queueFailed: boolean;
  ice: IceResult | null;
  media: MediaResult | null;
  checking: boolean;
}

export type Badge = 'Checking' | 'Auth needed' | 'Device needed' | 'Relay offline' | 'ICE blocked' | 'Mic missing' | 'Partial' | 'Ready';

export function readiness(f: ReadinessFacts, now = Date.now()) {
  const session = !!f.relayToken && (f.sessionExpiry === null || f.sessionExpiry > now);
  const device = !!f.deviceId && isUuid(f.deviceId);
  const relay = f.relayStatus === 'connected';
  const mic = !!f.media && (f.media.audioInputs > 0 || f.media.mic === 'granted');
  const camera = !!f.media && (f.media.videoInputs > 0 || f.media.camera === 'granted');
  const ice = !!f.ice && f.ice.error === null && f.ice.servers > 0;
  const turn = !!f.ice && f.ice.error === null && f.ice.turnEnabled;
  let badge: Badge;
  if (f.checking && !f.ice && !f.media) badge = 'Checking';
  else if (!f.walletAddress || !session) badge = 'Auth needed';
  else if (!device) badge = 'Device needed';
  else if (!relay) badge = 'Relay offline';
  else if (!ice) badge = 'ICE blocked';
  else if (!mic) badge = 'Mic missing';
  else if (!turn || !camera || f.queueFailed) badge = 'Partial';
  else badge = 'Ready';
  return { session, device, relay, mic, camera, ice, turn, badge };
}

const BADGE_COLOURS: Record<Badge, string> = {
  Checking: 'var(--vk-fg-3)',
  Ready: 'var(--vk-accent)',
  Partial: 'var(--vk-warn)',
  'Auth needed': 'var(--vk-warn)',
  'Device needed': 'var(--vk-warn)',
  'Relay offline': 'var(--vk-warn)',
  'ICE blocked': 'var(--vk-warn)',
  'Mic missing': 'var(--vk-warn)',
};

const inputs = (n: number) => `${n} ${n === 1 ? 'input' : 'inputs'}`;

export default function CallReadiness({ size }: WidgetProps) {
  const relayStatus = useRelayStore((s) => s.status);
  const serverUrl = useRelayStore((s) => s.serverUrl);
  const latency = useRelayStore((s) => s.health.latencyMs);
  const queue = useRelayStore((s) => s.pendingQueue);
  const settingsUrl = useSettingsStore((s) => s.relayServerUrl);
  const walletAddress = useAuthStore((s) => s.walletAddress);
  const deviceId = useAuthStore((s) => s.deviceId);
  const relayToken = useAuthStore((s) => s.relayToken);
  const sessionExpiry = useAuthStore((s) => s.sessionExpiry);
  const origin = relayHttpOrigin(serverUrl ?? settingsUrl);

  const [ice, setIce] = useState<IceResult | null>(null);
  const [media, setMedia] = useState<MediaResult | null>(null);
  const [probeError, setProbeError] = useState<string | null>(null);
  const [probing, setProbing] = useState(false);
  const [, setTick] = useState(0);
  const strip = useStripForm();

  const check = useCallback(() => Promise.all([checkIce(origin, relayToken), checkMedia()]), [origin, relayToken]);
  // A session that arrives (or a relay that changes) after a check is checked again at once: the
  // ICE row must not keep "Missing relay token" for a token that is there.
  const poll = usePoll(check, 30_000, { key: `${origin} ${relayToken ?? ''}` });
  const checking = poll.loading;
  useEffect(() => {
    if (!poll.data) return;
    setIce(poll.data[0]);
    setMedia(poll.data[1]);
  }, [poll.data]);

  useEffect(() => {
    const t = setInterval(() => setTick((n) => n + 1), 5000);
    return () => clearInterval(t);
  }, []);

  const probe = async (kind: 'audio' | 'video') => {
    setProbeError(null);
    setProbing(true);
    try {
      if (!navigator.mediaDevices?.getUserMedia) {
        setProbeError('Media capture unavailable');
        return;
      }
      try {
        const stream = await navigator.mediaDevices.getUserMedia(kind === 'audio' ? { audio: true } : { video: true });
        for (const t of stream.getTracks()) t.stop();
      } catch (e) {
        setProbeError(failureText(e, 'Media probe failed'));
      }
      setMedia(await checkMedia());
    } finally {
      setProbing(false);
    }
  };

  const r = readiness({ walletAddress, relayToken, sessionExpiry, deviceId, relayStatus, queueFailed: queue.some((q) => q.status === 'failed'), ice, media, checking });
  const iceValue = ice?.error ?? (r.turn ? `TURN ${ice!.servers}` : r.ice ? `STUN ${ice!.servers}` : 'No servers');
  const rows: [string, string, boolean][] = [
    ['Relay', relayStatus, r.relay],
    ['Session', r.session ? shorten(walletAddress) : 'Sign in again', r.session],
    ['Device', r.device ? shorten(deviceId) : 'Register device', r.device],
    ['ICE', ice ? iceValue : '—', r.ice && r.turn],
    ['Mic', `${inputs(media?.audioInputs ?? 0)} / ${media?.mic ?? 'unknown'}`, r.mic],
    ['Camera', `${inputs(media?.videoInputs ?? 0)} / ${media?.camera ?? 'unknown'}`, r.camera],
    ['Queue', queue.length === 0 ? 'Clear' : `${queue.length} pending`, queue.length === 0],
  ];
  const shown = size === 'small' ? rows.slice(0, 4) : rows;
  const warning = probeError ?? media?.error ?? ice?.warning ?? null;
  const refresh = (
    <button
      type="button"
      aria-label="Refresh call readiness"
      title="Refresh call readiness"
      disabled={checking}
      onClick={poll.refresh}
      style={{ ...smallButton, padding: 2, border: 'none', background: 'transparent', ...(strip ? { minWidth: 24, minHeight: 24, display: 'inline-flex', alignItems: 'center', justifyContent: 'center' } : {}) }}
    >
      <Icon name="sync" size={14} />
    </button>
  );
  const badgeMark = (
    <span data-badge style={{ fontSize: 10, padding: '1px 6px', borderRadius: 8, border: `1px solid ${BADGE_COLOURS[r.badge]}`, color: BADGE_COLOURS[r.badge], whiteSpace: 'nowrap' }}>
      {r.badge}
    </span>
  );

  // The strip's 60 px tile: the badge and its refresh, then the first check that is not met.
  if (strip) {
    const [label, value] = rows.find(([, , ok]) => !ok) ?? rows[0];
    return (
      <div data-widget="call-readiness" style={{ padding: 6, display: 'flex', flexDirection: 'column', gap: 4, minWidth: 0 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
          {badgeMark}
          <span style={{ flex: 1 }} />
          {refresh}
        </div>
        <div data-row={label} style={{ display: 'flex', gap: 5, fontSize: 10, minWidth: 0, whiteSpace: 'nowrap' }}>
          <span style={{ color: 'var(--vk-fg-4)' }}>{label}</span>
          <span data-value title={value} style={{ ...NUMERIC, color: 'var(--vk-fg-2)', marginLeft: 'auto', minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis' }}>
            {value}
          </span>
        </div>
      </div>
    );
  }

  return (
    <WidgetBody size={size}>
      {/* The title stays short on its line: a hub card lays its own controls over the top right. */}
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <Icon name="call" size={16} color="var(--vk-accent)" />
        <span style={{ color: 'var(--vk-fg-1)' }}>Call Readiness</span>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <span data-origin style={{ ...NUMERIC, flex: 1, minWidth: 0, fontSize: 9, color: 'var(--vk-fg-4)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{origin}</span>
        {badgeMark}
        {refresh}
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: size === 'small' ? '1fr' : '1fr 1fr', gap: 4 }}>
        {shown.map(([label, value, ok]) => (
          <div key={label} data-row={label} style={{ display: 'flex', alignItems: 'center', gap: 5, background: 'var(--vk-bg-1)', borderRadius: 6, padding: '3px 6px', minWidth: 0 }}>
            <span data-ok={ok} style={{ width: 6, height: 6, borderRadius: '50%', flexShrink: 0, background: ok ? 'var(--vk-accent)' : 'var(--vk-warn)' }} />
            <span style={{ fontSize: 10, color: 'var(--vk-fg-4)', flexShrink: 0 }}>{label}</span>
            {/* The values are the action hints ("Register device"): they wrap rather than lose words. */}
            <span data-value title={value} style={{ ...NUMERIC, fontSize: 10, lineHeight: '12px', color: 'var(--vk-fg-2)', marginLeft: 'auto', minWidth: 0, textAlign: 'right', overflowWrap: 'anywhere' }}>{value}</span>
          </div>
        ))}
      </div>
      {size !== 'small' && (
        <>
          <div style={{ display: 'flex', gap: 4 }}>
            <button type="button" style={smallButton} disabled={probing} onClick={() => void probe('audio')}>Test microphone</button>
            <button type="button" style={smallButton} disabled={probing} onClick={() => void probe('video')}>Test camera</button>
          </div>
          <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 9, color: 'var(--vk-fg-4)' }}>
            <span data-ages>ICE {checkAge(ice?.at ?? null)} · media {checkAge(media?.at ?? null)}</span>
            <span style={NUMERIC}>{latency === null ? 'latency --' : `${Math.round(latency)}ms`}</span>
          </div>
          {warning && <div data-warning style={{ fontSize: 10, color: 'var(--vk-warn)' }}>{warning}</div>}
        </>
      )}
    </WidgetBody>
  );
}
