// The user's own names on the relay: loaded at mount, when the token or the relay changes, and
// whenever `reload` is called (after every successful name action).
import { useCallback, useEffect, useRef, useState } from 'react';
import { listMyQivNames } from '../../names';
import { errorText } from '../../text/errorText';

export interface OwnedName {
  name: string;
  walletAddress: string;
  status: string;
}

export function useOwnedNames(base: string, token: string | null) {
  const [names, setNames] = useState<OwnedName[]>([]);
  const [status, setStatus] = useState('');
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    if (!token) {
      setNames([]);
      setStatus('Connect wallet relay to list your .qiv names.');
      return;
    }
    try {
      const records = await listMyQivNames(base, token);
      if (mine !== generation.current) return; // a later load has started: its answer counts
      setNames(records.map((r) => ({ name: r.name, walletAddress: r.walletAddress, status: r.status })));
      setStatus(records.length === 0 ? 'No .qiv names minted by this wallet yet.' : '');
    } catch (error) {
      if (mine !== generation.current) return;
      setNames([]);
      setStatus(errorText(error));
    }
  }, [base, token]);

  useEffect(() => {
    void reload();
    return () => {
      generation.current += 1;
    };
  }, [reload]);

  return { names, status, reload };
}
