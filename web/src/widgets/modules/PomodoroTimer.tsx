import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { field, Icon, isRecord, NUMERIC, plainButton, smallButton, useStripForm, WidgetBody, type WidgetProps } from '../kit';
import { defaultTimer, phaseLength, type Phase, type TimerSettings, type TimerState } from '../logic/pomodoro';
import { setShared, sharedTimer, subscribeShared } from '../logic/sharedTimer';

const PHASE_NAMES: Record<Phase, string> = { work: 'Focus', break: 'Break', 'long-break': 'Long Break' };

const isTimer = (v: unknown): v is TimerState =>
  isRecord(v) &&
  isRecord(v.settings) &&
  ['work', 'breakLen', 'longBreak', 'sessions'].every((k) => typeof (v.settings as Record<string, unknown>)[k] === 'number' && ((v.settings as Record<string, number>)[k]) > 0) &&
  typeof v.remaining === 'number' &&
  typeof v.running === 'boolean' &&
  (v.phase === 'work' || v.phase === 'break' || v.phase === 'long-break') &&
  typeof v.session === 'number';

function tone() {
  try {
    const ctx = new AudioContext();
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = 'sine';
    osc.frequency.value = 880;
    gain.gain.setValueAtTime(0.2, ctx.currentTime);
    gain.gain.exponentialRampToValueAtTime(0.01, ctx.currentTime + 0.4);
    osc.connect(gain).connect(ctx.destination);
    osc.start();
    osc.stop(ctx.currentTime + 0.4);
    osc.onended = () => void ctx.close().catch(() => {});
  } catch {
    // No audio: the notification and the face still tell.
  }
}

function notify(phase: Phase) {
  try {
    if (typeof Notification !== 'undefined' && Notification.permission === 'granted') new Notification(`Pomodoro — ${phase} ended`);
  } catch {
    // Notifications are a courtesy.
  }
}

const FIELDS: { key: keyof TimerSettings; label: string; min: number; max: number; unit: string }[] = [
  { key: 'work', label: 'Work', min: 1, max: 120, unit: 'min' },
  { key: 'breakLen', label: 'Break', min: 1, max: 60, unit: 'min' },
  { key: 'longBreak', label: 'Long Break', min: 1, max: 60, unit: 'min' },
  { key: 'sessions', label: 'Sessions', min: 1, max: 10, unit: '×' },
];

export default function PomodoroTimer({ id, size }: WidgetProps) {
  // Every mount of this id on the page shares one state and one ticker.
  const src = useMemo(
    () => ({ key: `vesk-widget-pomodoro-${id}`, fallback: defaultTimer, check: isTimer, onEnded: (phase: Phase) => (tone(), notify(phase)) }),
    [id],
  );
  const timer = useSyncExternalStore(
    useCallback((l: () => void) => subscribeShared(src, l), [src]),
    () => sharedTimer(src),
  );
  const setTimer = useCallback((next: TimerState | ((s: TimerState) => TimerState)) => setShared(src, next), [src]);
  const [settingsOpen, setSettingsOpen] = useState(false);

  useEffect(() => {
    if (typeof Notification !== 'undefined' && Notification.permission === 'default') {
      try {
        void Promise.resolve(Notification.requestPermission()).catch(() => {});
      } catch {
        // Refused or unavailable: ignored.
      }
    }
  }, []);

  const length = phaseLength(timer.settings, timer.phase);
  const done = Math.min(1, Math.max(0, 1 - timer.remaining / length));
  const colour = timer.phase === 'work' ? 'var(--vk-accent)' : 'var(--vk-accent-2)';
  const mm = String(Math.floor(timer.remaining / 60)).padStart(2, '0');
  const ss = String(timer.remaining % 60).padStart(2, '0');
  const circumference = 2 * Math.PI * 42;
  const strip = useStripForm();
  const startPause = (
    <button type="button" style={{ ...smallButton, color: 'var(--vk-accent)' }} onClick={() => setTimer((t) => ({ ...t, running: !t.running }))}>{timer.running ? 'Pause' : 'Start'}</button>
  );
  const reset = (
    <button type="button" style={smallButton} onClick={() => setTimer((t) => ({ ...t, running: false, remaining: phaseLength(t.settings, t.phase) }))}>Reset</button>
  );

  if (strip && !settingsOpen) {
    // The strip's 60 px tile: the time and the phase beside Start and Reset.
    return (
      <WidgetBody size={size} style={{ flexDirection: 'row', alignItems: 'center', gap: 8 }}>
        <div style={{ display: 'flex', flexDirection: 'column', minWidth: 0, flex: 1 }}>
          <span role="img" aria-label={`${mm}:${ss}`} style={{ ...NUMERIC, fontSize: 18, color: 'var(--vk-fg-1)' }}>{mm}:{ss}</span>
          <span data-phase style={{ color: colour, fontSize: 10, whiteSpace: 'nowrap' }}>{PHASE_NAMES[timer.phase]} · {timer.session}/{timer.settings.sessions}</span>
        </div>
        {startPause}
        {reset}
      </WidgetBody>
    );
  }

  if (settingsOpen) {
    return (
      <WidgetBody size={size}>
        <button type="button" style={{ ...plainButton, alignSelf: 'flex-start' }} onClick={() => setSettingsOpen(false)}>← back</button>
        {FIELDS.map((f) => {
          const value = f.key === 'sessions' ? timer.settings.sessions : timer.settings[f.key] / 60;
          return (
            <label key={f.key} style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
              <span style={{ flex: 1 }}>{f.label}</span>
              <input
                type="number"
                aria-label={f.label}
                min={f.min}
                max={f.max}
                value={value}
                onChange={(e) => {
                  const n = Math.round(Number(e.target.value));
                  if (!Number.isFinite(n) || e.target.value === '') return;
                  const clamped = Math.min(f.max, Math.max(f.min, n));
                  setTimer((t) => {
                    const settings = { ...t.settings, [f.key]: f.key === 'sessions' ? clamped : clamped * 60 };
                    return { ...t, settings, remaining: phaseLength(settings, t.phase) };
                  });
                }}
                style={{ ...field, width: 60 }}
              />
              <span style={{ width: 24, color: 'var(--vk-fg-4)' }}>{f.unit}</span>
            </label>
          );
        })}
      </WidgetBody>
    );
  }

  return (
    <WidgetBody size={size} style={{ alignItems: 'center' }}>
      <svg width={size === 'small' ? 90 : 120} height={size === 'small' ? 90 : 120} viewBox="0 0 100 100" role="img" aria-label={`${mm}:${ss}`}>
        <circle cx={50} cy={50} r={42} fill="none" stroke="var(--vk-bg-3)" strokeWidth={5} />
        <circle cx={50} cy={50} r={42} fill="none" stroke={colour} strokeWidth={5} strokeLinecap="round" strokeDasharray={circumference} strokeDashoffset={circumference * (1 - done)} transform="rotate(-90 50 50)" />
        <text x={50} y={50} textAnchor="middle" dominantBaseline="central" fill="var(--vk-fg-1)" style={{ ...NUMERIC, fontSize: 18 }}>{mm}:{ss}</text>
      </svg>
      <div style={{ display: 'flex', gap: 8, alignItems: 'baseline' }}>
        <span data-phase style={{ color: colour }}>{PHASE_NAMES[timer.phase]}</span>
        <span data-session style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-4)' }}>{timer.session}/{timer.settings.sessions}</span>
      </div>
      <div style={{ display: 'flex', gap: 4 }}>
        {startPause}
        {reset}
        <button type="button" title="Settings" aria-label="Settings" style={smallButton} onClick={() => setSettingsOpen(true)}><Icon name="settings" size={12} /></button>
      </div>
    </WidgetBody>
  );
}
