// A read-only snapshot of the relay connection, the client stores, the captured screen errors
// and the build, which the user can copy as JSON. It measures nothing itself.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { SectionHeader } from '../../components/SectionHeader';
import { useNav } from '../../frame/nav';
import type { ScreenErrorRecord } from '../../frame/ScreenErrorBoundary';
import { useAuthStore, useChatStore, useRelayStore, useSettingsStore, useWidgetStore } from '../../stores';
import { APP_VERSION, BUILD_TIME, MAX_SHOWN_ERRORS, clockText, diagnosticsSnapshot, recentErrors, shortenMiddle } from './snapshot';
import './diagnostics.css';

const COPIED_MS = 1_500;
type CopyState = 'idle' | 'copied' | 'error';

function Row({ label, children, valueClass }: { label: string; children: ReactNode; valueClass?: string }) {
  return (
    <div className="vk-dg-row">
      <span className="vk-dg-row__label">{label}</span>
      <span className={`vk-dg-row__value${valueClass ? ` ${valueClass}` : ''}`}>{children}</span>
    </div>
  );
}

function Panel({ title, children, collapsible = false, trailing }: { title: string; children: ReactNode; collapsible?: boolean; trailing?: ReactNode }) {
  const [open, setOpen] = useState(true);
  const heading = (
    <>
      <span className="vk-dg-panel__title">{title}</span>
      {trailing}
      {collapsible && <Icon name={open ? 'chevron-down' : 'chevron-right'} size={16} />}
    </>
  );
  return (
    <section className="vk-dg-panel">
      {collapsible ? (
        <button type="button" className="vk-dg-panel__head" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {heading}
        </button>
      ) : (
        <div className="vk-dg-panel__head">{heading}</div>
      )}
      {open && children}
    </section>
  );
}

function ErrorCard({ error }: { error: ScreenErrorRecord }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="vk-dg-error">
      <button type="button" className="vk-dg-error__line" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <Icon name={open ? 'chevron-down' : 'chevron-right'} size={14} />
        <span className="vk-dg-error__time">{clockText(error.time)}</span>
        <span className="vk-dg-error__screen">{error.screen}</span>
        <span className="vk-dg-error__message">{error.message}</span>
      </button>
      {open && error.stack && <pre className="vk-dg-error__stack">{error.stack}</pre>}
    </div>
  );
}

const statusClass = (status: string) =>
  status === 'connected' ? 'vk-dg--good' : status === 'disconnected' ? 'vk-dg--bad' : 'vk-dg--warn';

export function DiagnosticsScreen() {
  const nav = useNav();
  const relay = useRelayStore();
  const auth = useAuthStore();
  const chat = useChatStore();
  const widgets = useWidgetStore();
  const settings = useSettingsStore();
  // Read once per opening: errors captured while the screen is open show after it is opened again.
  const [captured] = useState<ScreenErrorRecord[]>(() => [...(window.__veskErrors ?? [])]);
  const errors = useMemo(() => recentErrors(captured), [captured]);
  const [copyState, setCopyState] = useState<CopyState>('idle');
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const snapshotText = useMemo(
    () =>
      JSON.stringify(
        diagnosticsSnapshot({
          relay,
          auth,
          chat,
          widgets,
          settings,
          errors,
          now: new Date(),
          platform: typeof navigator === 'undefined' ? undefined : navigator.platform,
          userAgent: typeof navigator === 'undefined' ? undefined : navigator.userAgent,
        }),
        null,
        2,
      ),
    [relay, auth, chat, widgets, settings, errors],
  );

  const copy = async () => {
    if (timer.current) clearTimeout(timer.current);
    if (!navigator.clipboard?.writeText) {
      setCopyState('error');
      return;
    }
    try {
      await navigator.clipboard.writeText(snapshotText);
      setCopyState('copied');
      timer.current = setTimeout(() => setCopyState('idle'), COPIED_MS);
    } catch {
      setCopyState('error');
    }
  };

  const open = chat.currentChatId;
  const typing = open ? (chat.typingByChatId[open] ?? []) : [];
  const bool = (v: boolean) => (v ? 'true' : 'false');

  return (
    <div className="cyber-scroll vesk-screen-enter vk-dg" data-testid="diagnostics-screen">
      <div className="vk-dg-header">
        <button type="button" className="vk-dg-back" aria-label="Back" onClick={() => nav.navigateSettings('home')}>
          <Icon name="back" size={16} />
        </button>
        <div className="vk-dg-header__text">
          <h2 className="vk-dg-title">Diagnostics</h2>
          <span className="vk-dg-subtitle">Runtime state snapshot for debugging</span>
        </div>
        <button type="button" className="vk-dg-copy" onClick={() => void copy()}>
          <Icon name="copy" size={14} />
          <span aria-live="polite">{copyState === 'copied' ? 'Copied!' : copyState === 'error' ? 'Copy failed' : 'Copy Diagnostics'}</span>
        </button>
      </div>

      <div className="vk-dg-section"><SectionHeader label="RELAY STATUS" /></div>
      <Panel title="Relay">
        <Row label="status" valueClass={statusClass(relay.status)}>{relay.status}</Row>
        <Row label="serverUrl">{relay.serverUrl || '—'}</Row>
        <Row label="deviceId">{shortenMiddle(relay.deviceId, 8, 6)}</Row>
        <Row label="syncCursor">{shortenMiddle(relay.syncCursor, 12, 6)}</Row>
        <Row label="latencyMs">{relay.health.latencyMs === null ? '—' : `${relay.health.latencyMs} ms`}</Row>
        <Row label="lastPingAt">{relay.health.lastPingAt === null ? '—' : clockText(relay.health.lastPingAt)}</Row>
        <Row label="failureCount">{relay.health.failureCount}</Row>
      </Panel>

      <div className="vk-dg-section"><SectionHeader label="STORE SNAPSHOT" /></div>
      <Panel title="Auth" collapsible>
        <Row label="flowState">{auth.flowState}</Row>
        <Row label="userName">{auth.userName || '—'}</Row>
        <Row label="walletAddress">{shortenMiddle(auth.walletAddress, 10, 8)}</Row>
        <Row label="locked">{bool(auth.locked)}</Row>
        <Row label="pinAttempts">{auth.pinAttempts}</Row>
      </Panel>
      <Panel title="Chat" collapsible>
        <Row label="chats">{chat.chats.length}</Row>
        <Row label="currentChatId">{open || '—'}</Row>
        <Row label="messages (current)">{open ? (chat.messages[open]?.length ?? 0) : 0}</Row>
        <Row label="typing peers">{typing.length === 0 ? '0' : typing.join(', ')}</Row>
      </Panel>
      <Panel title="Widgets" collapsible>
        <Row label="installed">{widgets.installedWidgets.length}</Row>
        <Row label="enabled">{widgets.enabledWidgets.length}</Row>
        <Row label="board slots">{widgets.board.length}</Row>
      </Panel>
      <Panel title="Settings" collapsible>
        <Row label="theme">{settings.theme}</Row>
        <Row label="autoLockMinutes">{settings.autoLockMinutes}</Row>
        <Row label="notificationsEnabled">{bool(settings.notificationsEnabled)}</Row>
        <Row label="soundEnabled">{bool(settings.soundEnabled)}</Row>
      </Panel>

      <div className="vk-dg-section"><SectionHeader label="RECENT ERRORS" /></div>
      <Panel
        title={`Captured (${captured.length})`}
        trailing={captured.length > 0 ? <span className="vk-dg-shown">showing last {Math.min(captured.length, MAX_SHOWN_ERRORS)}</span> : null}
      >
        {errors.length === 0 ? (
          <p className="vk-dg-none">No errors captured this session.</p>
        ) : (
          errors.map((e, i) => <ErrorCard key={`${e.time}-${i}`} error={e} />)
        )}
      </Panel>

      <div className="vk-dg-section"><SectionHeader label="APP INFO" /></div>
      <Panel title="Build">
        <Row label="version">{APP_VERSION}</Row>
        <Row label="buildTime">{BUILD_TIME}</Row>
        <Row label="platform">{navigator.platform || 'unknown'}</Row>
        <Row label="userAgent" valueClass="vk-dg-ua">{navigator.userAgent || 'unknown'}</Row>
      </Panel>
    </div>
  );
}

export default DiagnosticsScreen;
