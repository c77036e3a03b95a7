// The focus timer's phases.

export type Phase = 'work' | 'break' | 'long-break';
export interface TimerSettings {
  work: number; // seconds
  breakLen: number;
  longBreak: number;
  sessions: number; // work periods before a long break
}
export interface TimerState {
  settings: TimerSettings;
  remaining: number;
  running: boolean;
  phase: Phase;
  session: number;
}

export const DEFAULT_SETTINGS: TimerSettings = { work: 1500, breakLen: 300, longBreak: 900, sessions: 4 };
export const defaultTimer = (): TimerState => ({ settings: { ...DEFAULT_SETTINGS }, remaining: 1500, running: false, phase: 'work', session: 1 });

export function phaseLength(settings: TimerSettings, phase: Phase): number {
  return phase === 'work' ? settings.work : phase === 'break' ? settings.breakLen : settings.longBreak;
}

/**
 * The state after a phase ends: stopped, at the full length of the next phase. The long break
 * comes once `session` has reached `sessions`, so lowering "Sessions" never skips it.
 */
export function endPhase(s: TimerState): TimerState {
  let phase: Phase;
  let session = s.session;
  if (s.phase === 'work') {
    if (s.session >= s.settings.sessions) {
      phase = 'long-break';
      session = 1;
    } else {
      phase = 'break';
    }
  } else if (s.phase === 'break') {
    phase = 'work';
    session = s.session + 1;
  } else {
    phase = 'work';
  }
  return { ...s, phase, session, remaining: phaseLength(s.settings, phase), running: false };
}

/** One second of a running timer; the tick that finds 1 or less ends the phase. */
export function tick(s: TimerState): { state: TimerState; ended: Phase | null } {
  if (!s.running) return { state: s, ended: null };
  if (s.remaining <= 1) return { state: endPhase(s), ended: s.phase };
  return { state: { ...s, remaining: s.remaining - 1 }, ended: null };
}
