// The one layout of the widgets that connect to the user's own accounts: a setup view (title,
// numbered steps, fields, Connect) and a connected view (header with a status dot, the error,
// the items, and a footer with refresh, disconnect and settings).
import { useContext, useState, type ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { NavContext } from '../../frame/nav';
import { Failure, NUMERIC, Shimmer } from './ui';
import { useStripForm } from './zone';

export const linkButton = {
  padding: 0,
  border: 0,
  background: 'none',
  color: 'var(--vk-fg-3)',
  fontSize: 10,
  cursor: 'pointer',
} as const;

const setupButton = { fontSize: 11, padding: '3px 10px', borderRadius: 6, border: '1px solid var(--vk-accent-soft)', background: 'var(--vk-accent-soft)', color: 'var(--vk-accent)', cursor: 'pointer' } as const;

export function SetupView({ title, steps, children }: { title: string; steps: ReactNode[]; children: ReactNode }) {
  const strip = useStripForm();
  const nav = useContext(NavContext);
  // The steps and fields need a hub card's room: the strip's 60 px tile says what is missing
  // and opens the hub, where the card shows them.
  if (strip && nav) {
    return (
      <div data-testid="connect-setup" style={{ padding: 6, display: 'flex', alignItems: 'center', gap: 6, minWidth: 0 }}>
        <span style={{ flex: 1, minWidth: 0, fontSize: 11, fontWeight: 600, color: 'var(--vk-fg-1)', overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' }}>{title}</span>
        <button type="button" onClick={() => nav.navigateHub('home')} style={{ ...setupButton, minHeight: 24, flexShrink: 0 }}>
          Set up in Hub
        </button>
      </div>
    );
  }
  return (
    <div data-testid="connect-setup" style={{ padding: 11, display: 'flex', flexDirection: 'column', gap: 6 }}>
      <div style={{ fontSize: 12, fontWeight: 600, color: 'var(--vk-fg-1)' }}>{title}</div>
      <ol style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 2 }}>
        {steps.map((s, i) => (
          <li key={i} style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>
            {s}
          </li>
        ))}
      </ol>
      {children}
    </div>
  );
}

export function SetupField({
  value,
  onChange,
  placeholder,
  secret = false,
  onEnter,
}: {
  value: string;
  onChange(v: string): void;
  placeholder: string;
  secret?: boolean;
  onEnter?(): void;
}) {
  return (
    <input
      type={secret ? 'password' : 'text'}
      aria-label={placeholder}
      placeholder={placeholder}
      value={value}
      autoComplete="off"
      spellCheck={false}
      onChange={(e) => onChange(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !e.nativeEvent.isComposing) onEnter?.();
      }}
      style={{ ...NUMERIC, fontSize: 11, padding: '4px 8px', borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'rgba(8,12,14,0.94)', color: 'var(--vk-fg-1)' }}
    />
  );
}

export function SetupButtons({ onConnect, onCancel, connectLabel = 'Connect' }: { onConnect(): void; onCancel?: () => void; connectLabel?: string }) {
  return (
    <div style={{ display: 'flex', gap: 6 }}>
      <button type="button" onClick={onConnect} style={setupButton}>
        {connectLabel}
      </button>
      {onCancel && (
        <button type="button" onClick={onCancel} style={{ ...linkButton, fontSize: 11 }}>
          Cancel
        </button>
      )}
    </div>
  );
}

export interface ConnectedViewProps {
  title: string;
  badge?: ReactNode;
  error: string | null;
  loading: boolean;
  /** Shown when there are no items and no error, and nothing loads. */
  emptyText: string;
  empty: boolean;
  shimmerRows: number;
  /** "syncing…" for most; the runs widget says "syncing". */
  syncingText?: string;
  /** False for the runs widget, which puts its dot before the error line instead. */
  headerDot?: boolean;
  onRefresh(): void;
  onDisconnect(): void;
  onSettings(): void;
  children: ReactNode;
}

export function ConnectedView(p: ConnectedViewProps) {
  const headerDot = p.headerDot ?? true;
  return (
    <div data-testid="connect-view" style={{ padding: 11, display: 'flex', flexDirection: 'column', gap: 6, minHeight: 0 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        {headerDot && (
          <span aria-hidden="true" data-testid="connect-dot" style={{ width: 6, height: 6, borderRadius: '50%', background: p.error ? 'var(--vk-bad)' : 'var(--vk-accent)' }} />
        )}
        <span style={{ fontSize: 12, fontWeight: 600, color: 'var(--vk-fg-1)' }}>{p.title}</span>
        {p.badge && <span style={{ marginLeft: 'auto', ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>{p.badge}</span>}
      </div>
      {p.error && <Failure dot={!headerDot}>{p.error}</Failure>}
      {p.empty && p.loading
        ? Array.from({ length: p.shimmerRows }, (_, i) => <Shimmer key={i} height={20} />)
        : p.empty && !p.error && <p style={{ margin: 0, fontSize: 11, color: 'var(--vk-fg-3)' }}>{p.emptyText}</p>}
      {p.children}
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, marginTop: 'auto' }}>
        <span style={{ flex: 1, fontSize: 10, color: 'var(--vk-fg-4)' }}>{p.loading ? (p.syncingText ?? 'syncing…') : ''}</span>
        <button type="button" title="Refresh" aria-label="Refresh" onClick={p.onRefresh} style={{ ...linkButton, display: 'inline-flex' }}>
          <Icon name="sync" size={12} />
        </button>
        <button type="button" title="Disconnect" onClick={p.onDisconnect} style={linkButton}>
          disconnect
        </button>
        <button type="button" title="Settings" aria-label="Settings" onClick={p.onSettings} style={{ ...linkButton, display: 'inline-flex' }}>
          <Icon name="settings" size={12} />
        </button>
      </div>
    </div>
  );
}

/** A stored setting as trimmed text ("" when missing or unreadable). */
export function readSetting(key: string): string {
  try {
    return (window.localStorage.getItem(key) ?? '').trim();
  } catch {
    return '';
  }
}

export function writeSetting(key: string, value: string | null): void {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // Kept in memory for this mount only.
  }
}

/**
 * One pasted setting (a token, a feed address) with its setup view's state: `connect` stores the
 * trimmed draft (nothing when empty) and leaves the setup view; `disconnect` forgets it.
 */
export function usePastedSetting(key: string) {
  const [value, setValue] = useState(() => readSetting(key));
  const [setup, setSetup] = useState(false);
  const [draft, setDraft] = useState('');
  const connect = () => {
    const v = draft.trim();
    if (!v) return;
    writeSetting(key, v);
    setValue(v);
    setDraft('');
    setSetup(false);
  };
  const disconnect = () => {
    writeSetting(key, null);
    setValue('');
  };
  return { value, setup, setSetup, draft, setDraft, connect, disconnect };
}
