import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../text/errorText';

export interface Poll<T> {
  /** The last answer, kept across failures. */
  data: T | undefined;
  /** The last failure's text, or null once a call succeeds. */
  error: string | null;
  /** True until the first call settles. */
  loading: boolean;
  /** True while a call is in flight (every call, not only the first). */
  busy: boolean;
  refresh: () => void;
  /** Forgets the answer and the failure (a disconnected account). */
  reset: () => void;
}

export interface PollOptions {
  /** False: no call and no timer (an account not yet connected). */
  enabled?: boolean;
  /** The configuration the calls depend on: a change starts again at once, and answers of the
   *  old configuration still in flight are dropped. */
  key?: string;
}

/**
 * Calls `fn` at mount and every `ms` after (null: only at mount). Commands run one at a time on
 * the back end, so a tick that finds the previous call pending is skipped rather than queued
 * behind it; a `refresh` asked for while a call is pending runs once right after it. Answers
 * arriving after unmount or after a change of `key` are dropped.
 */
export function usePoll<T>(fn: () => Promise<T>, ms: number | null, { enabled = true, key = '' }: PollOptions = {}): Poll<T> {
  const fnRef = useRef(fn);
  fnRef.current = fn;
  const [state, setState] = useState<{ data: T | undefined; error: string | null; loading: boolean; busy: boolean }>({
    data: undefined,
    error: null,
    loading: enabled,
    busy: enabled,
  });
  const control = useRef({ alive: false, pending: false, again: false });

  const run = useCallback(() => {
    const c = control.current;
    if (!c.alive) return;
    if (c.pending) return;
    c.pending = true;
    setState((s) => (s.busy ? s : { ...s, busy: true }));
    let call: Promise<T>;
    try {
      call = Promise.resolve(fnRef.current());
    } catch (e) {
      call = Promise.reject(e);
    }
    call.then(
      (data) => {
        if (c.alive) setState({ data, error: null, loading: false, busy: c.again });
      },
      (reason: unknown) => {
        if (c.alive) setState((s) => ({ data: s.data, error: errorText(reason), loading: false, busy: c.again }));
      },
    ).finally(() => {
      c.pending = false;
      if (c.alive && c.again) {
        c.again = false;
        run();
      }
    });
  }, []);

  const refresh = useCallback(() => {
    const c = control.current;
    if (c.pending) c.again = true;
    else run();
  }, [run]);

  useEffect(() => {
    const c = { alive: enabled, pending: false, again: false };
    control.current = c;
    if (!enabled) {
      setState((s) => (s.loading || s.busy ? { ...s, loading: false, busy: false } : s));
      return undefined;
    }
    run();
    const timer = ms !== null && ms > 0 ? setInterval(run, ms) : undefined;
    return () => {
      c.alive = false;
      if (timer !== undefined) clearInterval(timer);
    };
  }, [ms, run, enabled, key]);

  const reset = useCallback(() => setState({ data: undefined, error: null, loading: false, busy: false }), []);
  return { ...state, refresh, reset };
}
