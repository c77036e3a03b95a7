// A test bench for calls through the relay: frames the relay's call-lab page for a room, a role,
// a media mode and a theme, probes the relay, and hands the peer's link to a second device.
import { useEffect, useRef, useState } from 'react';
import { backendApi } from '../../bridge';
import { errorText } from '../../text/errorText';
import { Icon } from '../../components/Icon';
import { useNav, type HubNavigate } from '../../frame/nav';
import { useRelayStore, useSettingsStore } from '../../stores';
import {
  PROBE_INTERVAL_MS,
  checkedAge,
  cleanRoom,
  initialProbe,
  labLink,
  peerRoleOf,
  probeRelay,
  toCallLabBase,
  type CallLabProbe,
  type LabTheme,
  type Mode,
  type Readiness,
  type Role,
} from './callLab';
import './callLab.css';

const NOTICE_MS = 2_000;

export interface CallLabScreenProps {
  /** Given by the frame; the lab goes back through the navigation itself. */
  onNavigate?: HubNavigate;
}

async function peerQr(link: string): Promise<string> {
  const QRCode = (await import('qrcode')).default;
  return QRCode.toDataURL(link, { width: 108, margin: 1, color: { dark: '#07100c', light: '#63f3a7' } });
}

function Pill({ label, value, tone }: { label: string; value: string; tone: Readiness }) {
  return (
    <div className={`vk-cl-pill${tone === 'blocked' ? ' is-blocked' : ''}`} data-testid={`call-lab-pill-${label.toLowerCase()}`} data-tone={tone}>
      <span className="vk-cl-pill__dot" aria-hidden="true" />
      <span className="vk-cl-pill__label">{label}</span>
      <span className="vk-cl-pill__value">{value}</span>
    </div>
  );
}

function useProbe(base: string): [CallLabProbe, () => void] {
  const [probe, setProbe] = useState<CallLabProbe>(initialProbe);
  const running = useRef(false);
  const alive = useRef(true);
  const baseRef = useRef(base);
  baseRef.current = base;
  const run = useRef(async () => {
    // A probe still out is not doubled: the lab's pills show one answer at a time.
    if (running.current) return;
    running.current = true;
    setProbe((p) => ({ ...p, health: 'checking', route: 'checking', error: null }));
    const asked = baseRef.current;
    try {
      const answer = await probeRelay(asked);
      if (alive.current && asked === baseRef.current) setProbe(answer);
    } finally {
      running.current = false;
    }
  });
  useEffect(() => {
    alive.current = true;
    void run.current();
    const timer = setInterval(() => void run.current(), PROBE_INTERVAL_MS);
    return () => {
      alive.current = false;
      clearInterval(timer);
    };
  }, [base]);
  return [probe, () => void run.current()];
}

export function CallLabScreen(_props: CallLabScreenProps) {
  const nav = useNav();
  const settingsUrl = useSettingsStore((s) => s.relayServerUrl);
  const relayUrl = useRelayStore((s) => s.serverUrl);
  const [room, setRoom] = useState('vesk-call-lab');
  const [role, setRole] = useState<Role>('mac');
  const [mode, setMode] = useState<Mode>('video');
  const [theme, setTheme] = useState<LabTheme>('dark');
  const [frameState, setFrameState] = useState<Readiness>('checking');
  const [generation, setGeneration] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [qr, setQr] = useState<string | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const base = toCallLabBase(settingsUrl, relayUrl);
  const cleaned = cleanRoom(room);
  const peerRole = peerRoleOf(role);
  const ownLink = labLink(base, cleaned, role, mode, theme);
  const peerLink = labLink(base, cleaned, peerRole, mode, theme);
  const [probe, reprobe] = useProbe(base);

  useEffect(() => {
    let current = true;
    setQr(null);
    peerQr(peerLink).then(
      (url) => current && setQr(url),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [peerLink]);

  // The "live" age of the last check ticks while the screen is shown.
  useEffect(() => {
    const t = setInterval(() => setNow(Date.now()), 1_000);
    return () => clearInterval(t);
  }, []);

  useEffect(() => () => {
    if (noticeTimer.current) clearTimeout(noticeTimer.current);
  }, []);

  const openInBrowser = async () => {
    setError(null);
    try {
      await backendApi.openExternalUrl(ownLink);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const copyPeer = async () => {
    setError(null);
    setNotice(null);
    try {
      if (!navigator.clipboard?.writeText) throw new Error('clipboard unavailable');
      await navigator.clipboard.writeText(peerLink);
      setNotice(`${peerRole.toUpperCase()} link copied`);
      if (noticeTimer.current) clearTimeout(noticeTimer.current);
      noticeTimer.current = setTimeout(() => setNotice(null), NOTICE_MS);
    } catch (e) {
      setError(`Copy peer link failed: ${errorText(e)}`);
    }
  };

  const reload = () => {
    setFrameState('checking');
    setGeneration((g) => g + 1);
    reprobe();
  };

  const relayValue =
    probe.health === 'ready'
      ? `${probe.latencyMs ?? '--'}ms`
      : probe.health === 'checking'
        ? 'checking'
        : (probe.error ?? 'offline');
  const labValue =
    probe.route === 'ready' ? `live ${checkedAge(probe.checkedAt, now)}` : probe.route === 'checking' ? 'checking' : (probe.error ?? 'blocked');

  return (
    <div className="vk-cl" data-testid="call-lab-screen">
      <header className="vk-cl-header">
        <button type="button" className="vk-cl-back" aria-label="Back to Hub" onClick={() => nav.navigateHub('home')}>
          <Icon name="back" size={18} />
        </button>
        <div className="vk-cl-heading">
          <h2 className="vk-cl-title">Call Lab</h2>
          <span className="vk-cl-link" title={ownLink}>
            {ownLink}
          </span>
        </div>
        <div className="vk-cl-controls">
          <input className="vk-cl-field vk-cl-room" aria-label="Call lab room" value={room} onChange={(e) => setRoom(e.target.value)} />
          <select className="vk-select" aria-label="Call lab role" value={role} onChange={(e) => setRole(e.target.value as Role)}>
            <option value="mac">macOS</option>
            <option value="ios">iOS</option>
          </select>
          <select className="vk-select" aria-label="Call lab media" value={mode} onChange={(e) => setMode(e.target.value as Mode)}>
            <option value="video">Video</option>
            <option value="voice">Voice</option>
          </select>
          <select className="vk-select" aria-label="Call lab theme" value={theme} onChange={(e) => setTheme(e.target.value as LabTheme)}>
            <option value="dark">Dark</option>
            <option value="light">Light</option>
          </select>
          <button type="button" className="vk-cl-btn" onClick={reload}>
            <Icon name="sync" size={14} />
            Reload
          </button>
          <button
            type="button"
            className="vk-cl-btn vk-cl-btn--peer"
            aria-label={`Copy peer ${peerRole} Call Lab link`}
            title={peerLink}
            data-peer-role={peerRole}
            data-peer-url={peerLink}
            onClick={() => void copyPeer()}
          >
            <Icon name="copy" size={14} />
            Copy Peer
          </button>
          <button type="button" className="vk-cl-btn" onClick={() => void openInBrowser()}>
            <Icon name="link" size={14} />
            Open
          </button>
        </div>
      </header>
      {error && (
        <p className="vk-cl-error" role="alert">
          {error}
        </p>
      )}
      {notice && (
        <p className="vk-cl-notice" role="status">
          {notice}
        </p>
      )}
      <div className="vk-cl-pills">
        <Pill label="Relay" value={relayValue} tone={probe.health} />
        <Pill label="Lab" value={labValue} tone={probe.route} />
        <Pill label="Frame" value={frameState === 'ready' ? 'loaded' : 'loading'} tone={frameState} />
        <Pill label="Room" value={cleaned} tone="ready" />
        <Pill label="Peer" value={`${peerRole} link`} tone="ready" />
      </div>
      <div className="vk-cl-qr-row">
        <div className="vk-cl-qr">{qr ? <img src={qr} alt="Peer Call Lab QR" width={64} height={64} /> : <Icon name="qr-code" size={28} />}</div>
        <div className="vk-cl-qr-text">
          <span className="vk-cl-qr-title">Scan peer link</span>
          <span className="vk-cl-qr-meta">{[peerRole, mode, theme].join(' / ')}</span>
          <span className="vk-cl-qr-link">{peerLink}</span>
        </div>
      </div>
      <iframe
        key={generation}
        className="vk-cl-frame"
        title="VESK Call Lab"
        src={ownLink}
        allow="camera; microphone; display-capture; autoplay"
        allowFullScreen
        referrerPolicy="no-referrer"
        onLoad={() => setFrameState('ready')}
        onError={() => setFrameState('blocked')}
      />
    </div>
  );
}

export default CallLabScreen;
