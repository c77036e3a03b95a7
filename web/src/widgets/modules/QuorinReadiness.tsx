import { useEffect, useState } from 'react';
import { NUMERIC, smallButton, WidgetBody, type WidgetProps } from '../kit';
import { Icon } from '../../components/Icon';
import { checkAge } from '../logic/checkAge';

export interface Capability {
  id: string;
  ready: boolean;
  launchRequired: boolean;
  evidence: string;
}
export interface ProtocolAction {
  id: string;
  requires: string[];
}

export const CAPABILITIES: Capability[] = [
  { id: 'mailbox-derivation', ready: true, launchRequired: true, evidence: 'Core implements deterministic HMAC-SHA256 mailbox derivation.' },
  { id: 'consistent-hash-node-selection', ready: true, launchRequired: true, evidence: 'Core implements replication-3 compatible responsible-node selection.' },
  { id: 'merkle-proof-verification', ready: true, launchRequired: true, evidence: 'Core implements local SHA-256 Merkle inclusion verification.' },
  { id: 'hybrid-x3dh-bridge', ready: false, launchRequired: true, evidence: 'Quorin SDK Hybrid X3DH/PQ bridge is not linked.' },
  { id: 'sealed-sender-envelope', ready: false, launchRequired: true, evidence: 'Quorin sealed-sender envelope construction is still stubbed.' },
  { id: 'quorin-node-transport', ready: false, launchRequired: true, evidence: 'Desktop/mobile clients do not submit or retrieve envelopes from Quorin nodes.' },
  { id: 'hyperevm-anchoring', ready: false, launchRequired: true, evidence: 'No active HyperEVM commitment root lookup or anchoring verifier is wired.' },
];

const FULL = ['mailbox-derivation', 'hybrid-x3dh-bridge', 'sealed-sender-envelope', 'quorin-node-transport', 'hyperevm-anchoring'];
const SIGNAL = ['mailbox-derivation', 'sealed-sender-envelope', 'quorin-node-transport'];
export const ACTIONS: ProtocolAction[] = [
  { id: 'wallet-chat-message', requires: FULL },
  { id: 'message-receipt', requires: ['mailbox-derivation', 'sealed-sender-envelope', 'quorin-node-transport', 'hyperevm-anchoring'] },
  { id: 'attachment-envelope', requires: FULL },
  { id: 'call-invite', requires: SIGNAL },
  { id: 'call-signal', requires: SIGNAL },
  { id: 'video-call-signal', requires: SIGNAL },
  { id: 'commitment-proof', requires: ['merkle-proof-verification', 'hyperevm-anchoring'] },
];

export function launchGate(caps: Capability[], actions: ProtocolAction[]) {
  const missing = caps.filter((c) => c.launchRequired && !c.ready);
  const notReady = new Set(caps.filter((c) => !c.ready).map((c) => c.id));
  const readyActions = actions.filter((a) => !a.requires.some((r) => notReady.has(r)));
  const gaps = actions.filter((a) => !readyActions.includes(a));
  return { missing, clear: missing.length === 0, readyCaps: caps.filter((c) => c.ready).length, readyActions: readyActions.length, gaps };
}

export const capabilityName = (id: string) =>
  id
    .split('-')
    .map((w) => w.charAt(0).toUpperCase() + w.slice(1))
    .join(' ');

export default function QuorinReadiness({ size }: WidgetProps) {
  const [checkedAt, setCheckedAt] = useState(() => Date.now());
  const [, setTick] = useState(0);
  useEffect(() => {
    const t = setInterval(() => setTick((n) => n + 1), 5000);
    return () => clearInterval(t);
  }, []);

  const g = launchGate(CAPABILITIES, ACTIONS);
  const pool = size === 'large' ? CAPABILITIES : g.clear ? CAPABILITIES : g.missing;
  const rows = size === 'large' ? pool : pool.slice(0, size === 'medium' ? 4 : 3);
  const left = CAPABILITIES.length - rows.length;
  const gateColour = g.clear ? 'var(--vk-accent)' : 'var(--vk-bad)';
  const gapIds = g.gaps.map((a) => a.id);

  return (
    <WidgetBody size={size}>
      {/* The title stays short on its line: a hub card lays its own controls over the top right. */}
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <span style={{ width: 24, height: 24, borderRadius: 6, background: 'var(--vk-bg-2)', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
          <Icon name="shield-check" size={15} color={gateColour} />
        </span>
        <span style={{ width: 6, height: 6, borderRadius: '50%', background: gateColour }} />
        <span style={{ color: 'var(--vk-fg-1)' }}>Quorin Readiness</span>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <span data-summary style={{ ...NUMERIC, flex: 1, fontSize: 9, color: 'var(--vk-fg-4)' }}>
          {g.readyCaps}/{CAPABILITIES.length} caps · {g.readyActions}/{ACTIONS.length} actions
        </span>
        <button type="button" aria-label="Refresh Quorin readiness" title="Refresh Quorin readiness" onClick={() => setCheckedAt(Date.now())} style={{ ...smallButton, padding: 2, border: 'none', background: 'transparent' }}>
          <Icon name="sync" size={14} />
        </button>
      </div>
      <div data-gate style={{ borderRadius: 6, padding: '5px 7px', border: `1px solid ${gateColour}`, background: 'var(--vk-bg-1)' }}>
        <div style={{ color: gateColour }}>{g.clear ? 'Protocol launch gate clear' : 'Protocol launch gate blocked'}</div>
        <div style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>
          {g.clear ? 'All launch-required capabilities wired.' : `${g.missing.length} capability gaps · ${g.gaps.length} action gaps.`}
        </div>
      </div>
      {size !== 'small' && gapIds.length > 0 && (
        <div data-action-gaps title={gapIds.join(', ')} style={{ ...NUMERIC, fontSize: 9, color: 'var(--vk-fg-4)' }}>
          action gaps: {gapIds.slice(0, 3).join(', ')}
          {gapIds.length > 3 ? ` +${gapIds.length - 3}` : ''}
        </div>
      )}
      {rows.map((c) => {
        const colour = c.ready ? 'var(--vk-accent)' : c.launchRequired ? 'var(--vk-bad)' : 'var(--vk-warn)';
        return (
          <div key={c.id} data-capability={c.id} style={{ display: 'flex', gap: 6, alignItems: 'flex-start' }}>
            <span style={{ width: 6, height: 6, borderRadius: '50%', background: colour, marginTop: 4, flexShrink: 0 }} />
            <div style={{ minWidth: 0 }}>
              <div style={{ color: 'var(--vk-fg-1)', fontSize: 11 }}>{capabilityName(c.id)}</div>
              <div style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>{c.ready ? 'ready' : c.evidence}</div>
            </div>
          </div>
        );
      })}
      {left > 0 && <div data-more style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>+{left} primitive checks summarized above</div>}
      <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 9, color: 'var(--vk-fg-4)' }}>
        <span>checked {checkAge(checkedAt)}</span>
        <span>local core gate</span>
      </div>
    </WidgetBody>
  );
}
