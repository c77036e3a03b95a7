import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../bridge/callBackend';

/**
 * A refresh at mount (when `enabled`), at every `ms`, and on `refresh()`. Each start sets the
 * loading flag and clears the error; an answer older than the one shown is dropped. The timer
 * restarts whenever `key` (the configuration) changes. Items are kept across a failure.
 */
export function useRefresh<T>(load: () => Promise<T>, ms: number, enabled: boolean, key: string) {
  const loadRef = useRef(load);
  loadRef.current = load;
  const [state, setState] = useState<{ data: T | undefined; error: string | null; loading: boolean }>({ data: undefined, error: null, loading: false });
  const seq = useRef({ started: 0, applied: 0, alive: true });

  const refresh = useCallback(() => {
    const s = seq.current;
    const mine = ++s.started;
    setState((st) => ({ ...st, loading: true, error: null }));
    loadRef.current().then(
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
    const s = { started: 0, applied: 0, alive: true };
    seq.current = s;
    if (!enabled) return () => void (s.alive = false);
    refresh();
    const timer = setInterval(refresh, ms);
    return () => {
      s.alive = false;
      clearInterval(timer);
    };
  }, [enabled, key, ms, refresh]);

  const reset = useCallback(() => setState({ data: undefined, error: null, loading: false }), []);
  return { ...state, refresh, reset };
}
