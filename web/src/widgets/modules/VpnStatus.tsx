import { backendApi } from '../../bridge/backendApi';
import type { VpnStatus as VpnState } from '../../bridge/records';
import { bodyPadding, fetchWithin, NUMERIC, serviceUrl, Shimmer, usePoll, useStripForm, type WidgetProps } from '../kit';

export const VPN_REFRESH_MS = 10_000;
const LOOKUP_TIMEOUT_MS = 8000;

const NO_VPN: VpnState = { vpn_active: false, vpn_interface: null, services: [] };

/** The lookup's `ip`, when it is an address-shaped text (IPv4 or IPv6). */
export function publicIpOf(body: unknown): string | null {
  if (typeof body !== 'object' || body === null) return null;
  const ip = (body as { ip?: unknown }).ip;
  if (typeof ip !== 'string' || ip.length > 45 || !/^[0-9A-Fa-f:.]+$/.test(ip)) return null;
  return ip;
}

function vpnStateOf(value: unknown): VpnState {
  if (typeof value !== 'object' || value === null) return NO_VPN;
  const v = value as Partial<VpnState>;
  return {
    vpn_active: v.vpn_active === true,
    vpn_interface: typeof v.vpn_interface === 'string' && v.vpn_interface !== '' ? v.vpn_interface : null,
    services: Array.isArray(v.services) ? v.services.filter((s): s is string => typeof s === 'string') : [],
  };
}

async function lookupIp(): Promise<string | null> {
  try {
    return await fetchWithin(serviceUrl('publicIp', '/?format=json'), async (reply) => (reply.ok ? publicIpOf(await reply.json()) : null), { limitMs: LOOKUP_TIMEOUT_MS });
  } catch {
    return null;
  }
}

async function check(): Promise<{ state: VpnState; ip: string | null }> {
  let state = NO_VPN;
  try {
    state = vpnStateOf(await backendApi.systemVpnStatus());
  } catch {
    // Not active, no interface, no services; the address is looked up all the same.
  }
  return { state, ip: await lookupIp() };
}

export default function VpnStatus({ size }: WidgetProps) {
  const poll = usePoll(check, VPN_REFRESH_MS);
  // The strip's 60 px tile: a smaller shield, the state without its label, then the address.
  const strip = useStripForm();
  const pad = strip ? 6 : bodyPadding(size);
  if (!poll.data) {
    return (
      <div data-widget="vpn-status" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 6 }}>
        <Shimmer height={strip ? 24 : 56} />
        {!strip && <Shimmer height={34} />}
      </div>
    );
  }
  const { state, ip } = poll.data;
  const on = state.vpn_active;
  return (
    <div data-widget="vpn-status" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: strip ? 4 : 8 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
        <span
          aria-hidden="true"
          style={{ width: strip ? 24 : 36, height: strip ? 24 : 36, borderRadius: strip ? 6 : 10, flexShrink: 0, border: `1px solid ${on ? 'var(--vk-accent)' : 'var(--vk-bad)'}`, color: on ? 'var(--vk-accent)' : 'var(--vk-bad)', display: 'flex', alignItems: 'center', justifyContent: 'center' }}
        >
          <svg width={strip ? 14 : 18} height={strip ? 14 : 18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.5}>
            <path d="M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z" />
          </svg>
        </span>
        <div style={{ minWidth: 0 }}>
          {!strip && <div style={{ fontSize: 10, color: 'var(--vk-fg-3)', textTransform: 'uppercase', letterSpacing: '0.06em' }}>Tunnel</div>}
          <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 13, fontWeight: 600, color: on ? 'var(--vk-accent)' : 'var(--vk-bad)' }}>
            <span style={{ width: 6, height: 6, borderRadius: '50%', background: 'currentColor' }} />
            {on ? 'Connected' : 'No VPN'}
          </div>
          {on && state.vpn_interface && !strip && <div style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>{state.vpn_interface}</div>}
        </div>
      </div>
      <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'baseline', gap: 8, fontSize: 11 }}>
        <span style={{ color: 'var(--vk-fg-3)' }}>Public IP</span>
        <span data-public-ip="" style={{ ...NUMERIC, color: 'var(--vk-fg-1)' }}>
          {ip ?? 'unknown'}
        </span>
      </div>
      {!on && !strip && state.services.length > 0 && <div style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>via {state.services.slice(0, 2).join(', ')}</div>}
    </div>
  );
}
