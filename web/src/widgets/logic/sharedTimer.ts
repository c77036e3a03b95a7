// One focus timer per storage key on the page. The hub card and the runtime panel (or the chat
// strip) mounting one id show and drive the same state, and only one ticker counts it down; the
// state is written at every change. When the last mount goes, the timer stops and is forgotten,
// so the next mount reads it back from storage, paused.
import { readJson, writeJson } from '../kit';
import { tick, type Phase, type TimerState } from './pomodoro';

interface Shared {
  state: TimerState;
  listeners: Set<() => void>;
  ticker: ReturnType<typeof setInterval> | null;
}

const timers = new Map<string, Shared>();

export interface TimerSource {
  key: string;
  fallback: () => TimerState;
  check: (v: unknown) => v is TimerState;
  /** Called once per ended phase, whatever the number of mounts. */
  onEnded: (phase: Phase) => void;
}

function entry(src: TimerSource): Shared {
  let e = timers.get(src.key);
  if (!e) {
    // A stored state is read back paused: time away from the widget is not counted.
    e = { state: { ...readJson(src.key, src.fallback(), src.check), running: false }, listeners: new Set(), ticker: null };
    timers.set(src.key, e);
    writeJson(src.key, e.state);
  }
  return e;
}

function syncTicker(src: TimerSource, e: Shared): void {
  const wanted = e.state.running && e.listeners.size > 0;
  if (wanted && e.ticker === null) {
    e.ticker = setInterval(() => {
      const next = tick(e.state);
      setShared(src, next.state);
      if (next.ended) src.onEnded(next.ended);
    }, 1000);
  } else if (!wanted && e.ticker !== null) {
    clearInterval(e.ticker);
    e.ticker = null;
  }
}

export function sharedTimer(src: TimerSource): TimerState {
  return entry(src).state;
}

export function setShared(src: TimerSource, next: TimerState | ((s: TimerState) => TimerState)): void {
  const e = entry(src);
  e.state = typeof next === 'function' ? next(e.state) : next;
  writeJson(src.key, e.state);
  for (const l of [...e.listeners]) l();
  syncTicker(src, e);
}

export function subscribeShared(src: TimerSource, listener: () => void): () => void {
  const e = entry(src);
  e.listeners.add(listener);
  syncTicker(src, e);
  return () => {
    e.listeners.delete(listener);
    syncTicker(src, e);
    if (e.listeners.size === 0 && timers.get(src.key) === e) timers.delete(src.key);
  };
}
