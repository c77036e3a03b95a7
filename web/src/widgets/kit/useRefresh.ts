import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../bridge/callBackend';

/**
 * A refresh at mount (when `enabled`), at every `ms`, and on `refresh()`. Each start sets the
 * loading flag and clears the error; an answer older than the one shown is dropped. The timer
 * restarts whenever `key` (the configuration) changes; a tick that finds a load still pending is
 * skipped, so a slow service is never asked twice at once by the timer (the user's refresh and a
 * configuration change still start at once). Items are kept across a failure.
 */
export function useRefresh<T>(load: () => Promise<T>, ms: number, enabled: boolean, key: string) {
  const loadRef = useRef(load);
  loadRef.current = load;
  const [state, setState] = useState<{ data: T | undefined; error: string | null; loading: boolean }>({ data: undefined, error: null, loading: false });
  const seq = useRef({ started: 0, applied: 0, pending: 0, alive: true });

  const refresh = useCallback(() => {
    const s = seq.current;
    const mine = ++s.started;
    s.pending += 1;
    setState((st) => ({ ...st, loading: true, error: null }));
    let call: Promise<T>;
    try {
      call = loadRef.current();
    } catch (e) {
      call = Promise.reject(e);
    }
    call.finally(() => {
      s.pending -= 1;
    }).catch(() => undefined);
    call.then(
      (data) => {
        if (!s.alive || mine < s.applied) return;
        s.applied = mine;
        setState({ data, error: null, loading: false });
      },
      (reason: unknown) => {
        if (!s.alive || mine < s.applied) return;
        s.applied = mine;
        setState((st) => ({ data: st.data, error: errorText(reason) || 'Failed', loading: false }));
      },
    );
  }, []);

  useEffect(() => {
    const s = { started: 0, applied: 0, pending: 0, alive: true };
    seq.current = s;
    if (!enabled) return () => void (s.alive = false);
    refresh();
    const timer = setInterval(() => {
      if (s.pending === 0) refresh();
    }, ms);
    return () => {
      s.alive = false;
      clearInterval(timer);
    };
  }, [enabled, key, ms, refresh]);

  const reset = useCallback(() => setState({ data: undefined, error: null, loading: false }), []);
  return { ...state, refresh, reset };
}
