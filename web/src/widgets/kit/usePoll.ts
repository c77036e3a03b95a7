import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../bridge/callBackend';

export interface Poll<T> {
  data: T | undefined;
  error: string | null;
  loading: boolean;
  refresh: () => void;
}

/**
 * Calls `fn` at mount and every `ms` after. Commands run one at a time on the back end, so a
 * tick that finds the previous call pending is skipped rather than queued behind it; a
 * `refresh` asked for while a call is pending runs once right after it.
 */
export function usePoll<T>(fn: () => Promise<T>, ms: number | null): Poll<T> {
  const fnRef = useRef(fn);
  fnRef.current = fn;
  const [state, setState] = useState<{ data: T | undefined; error: string | null; loading: boolean }>({
    data: undefined,
    error: null,
    loading: true,
  });
  const control = useRef({ alive: false, pending: false, again: false });

  const run = useCallback(() => {
    const c = control.current;
    if (!c.alive) return;
    if (c.pending) return;
    c.pending = true;
    let call: Promise<T>;
    try {
      call = Promise.resolve(fnRef.current());
    } catch (e) {
      call = Promise.reject(e);
    }
    call.then(
      (data) => {
        if (c.alive) setState({ data, error: null, loading: false });
      },
      (reason: unknown) => {
        if (c.alive) setState((s) => ({ data: s.data, error: errorText(reason), loading: false }));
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
    const c = { alive: true, pending: false, again: false };
    control.current = c;
    run();
    const timer = ms !== null && ms > 0 ? setInterval(run, ms) : undefined;
    return () => {
      c.alive = false;
      if (timer !== undefined) clearInterval(timer);
    };
  }, [ms, run]);

  return { ...state, refresh };
}
