// The wallet's latest transactions, read from the block explorer; the last good list is cached.
import { useEffect, useRef, useState } from 'react';
import { bodyPadding, fetchWithin, firstOf, NUMERIC, openLink, readJson, serviceUrl, Shimmer, storedWalletAddress, usePoll, writeJson, type WidgetProps } from '../kit';
import { EXPLORER_SITE } from '../logic/sites';
import { JUST_NOW, timeAgo } from '../../text/timeAgo';

export const ONCHAIN_REFRESH_MS = 120_000;
// A hung request must not hold the widget: it gives up well before the next refresh.
const REQUEST_TIMEOUT_MS = 30_000;

export interface WalletTransfer {
  hash: string;
  direction: 'in' | 'out' | 'self';
  amount: number;
  token: 'ETH';
  counterparty: string;
  ts: number;
  error: boolean;
}

const isText = (v: unknown): v is string => typeof v === 'string';

function isTransfer(v: unknown): v is WalletTransfer {
  if (v === null || typeof v !== 'object') return false;
  const t = v as Record<string, unknown>;
  return isText(t.hash) && ['in', 'out', 'self'].includes(t.direction as string) && typeof t.amount === 'number' && isText(t.counterparty) && typeof t.ts === 'number' && typeof t.error === 'boolean';
}

const isTransferList = (v: unknown): v is WalletTransfer[] => Array.isArray(v) && v.every(isTransfer);

/** One explorer transaction as the widget keeps it, or null when its fields are not there. */
export function toTransfer(raw: unknown, wallet: string): WalletTransfer | null {
  if (raw === null || typeof raw !== 'object') return null;
  const t = raw as Record<string, unknown>;
  if (!isText(t.hash) || !isText(t.from) || !isText(t.to)) return null;
  const me = wallet.toLowerCase();
  const from = t.from.toLowerCase() === me;
  const to = t.to.toLowerCase() === me;
  const direction = from && to ? 'self' : from ? 'out' : 'in';
  const wei = isText(t.value) ? Number(t.value) : Number.NaN;
  const seconds = isText(t.timeStamp) || typeof t.timeStamp === 'number' ? Number(t.timeStamp) : Number.NaN;
  return {
    hash: t.hash,
    direction,
    amount: Number.isFinite(wei) ? wei / 1e18 : 0,
    token: 'ETH',
    counterparty: direction === 'out' ? t.to : t.from,
    ts: Number.isFinite(seconds) ? seconds * 1000 : 0,
    error: t.isError === '1' || t.txreceipt_status === '0',
  };
}

export const EXPLORER_PAGE = 10;

/** The explorer's answer as a list; its failures as errors with the texts shown. */
export function readExplorerAnswer(status: number, ok: boolean, body: unknown, wallet: string): WalletTransfer[] {
  if (!ok) throw new Error(`HTTP ${status}`);
  const b = (body !== null && typeof body === 'object' ? body : {}) as Record<string, unknown>;
  if (b.status === '0' && b.message !== 'No transactions found') {
    throw new Error((isText(b.result) && b.result) || (isText(b.message) && b.message) || 'API error');
  }
  // An answer without its list is no answer: it must not pass for "no transactions" and empty the cache.
  if (!Array.isArray(b.result)) {
    if (b.status === '0') return [];
    throw new Error('the explorer sent no transaction list');
  }
  // Ten were asked for; a longer answer is cut, newest first as it comes.
  return firstOf(b.result, EXPLORER_PAGE).map((r) => toTransfer(r, wallet)).filter((t): t is WalletTransfer => t !== null);
}

export function amountText(eth: number): string {
  if (eth === 0) return '0';
  if (eth < 0.0001) return '<0.0001';
  if (eth < 1) return eth.toFixed(4);
  if (eth < 1_000) return eth.toFixed(3);
  return Math.round(eth).toLocaleString('en-US');
}

export function chainAge(ts: number, now: number): string {
  return timeAgo(ts, now, { fresh: JUST_NOW, suffix: '' });
}

const shortCounterparty = (a: string) => (a.length < 10 ? a : `${a.slice(0, 6)}...${a.slice(-4)}`);

const SIGNS = {
  in: { sign: '+', colour: 'var(--vk-accent)' },
  out: { sign: '−', colour: 'var(--vk-bad)' },
  self: { sign: '↺', colour: 'var(--vk-fg-3)' },
} as const;

export default function OnChainAlerts({ id, size }: WidgetProps) {
  const cacheKey = `vesk-widget-${id}`;
  const [wallet, setWallet] = useState(storedWalletAddress);
  const [rows, setRows] = useState<WalletTransfer[]>(() => readJson<WalletTransfer[]>(cacheKey, [], isTransferList));

  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === 'vesk-auth') setWallet(storedWalletAddress());
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  const poll = usePoll(async () => {
    if (!wallet) return null;
    const query = `/api?module=account&action=txlist&address=${encodeURIComponent(wallet)}&page=1&offset=${EXPLORER_PAGE}&sort=desc`;
    const { status, ok, body } = await fetchWithin(
      serviceUrl('blockExplorer', query),
      // An unreadable body fails the refresh, so the cached transfers stay (never an empty "success").
      async (res) => ({ status: res.status, ok: res.ok, body: res.ok ? ((await res.json()) as unknown) : null }),
      { limitMs: REQUEST_TIMEOUT_MS },
    );
    const list = readExplorerAnswer(status, ok, body, wallet);
    setRows(list);
    writeJson(cacheKey, list);
    return list;
  }, wallet ? ONCHAIN_REFRESH_MS : null);

  // Another wallet (signed in elsewhere) is read at once. A first wallet restarts the poll by
  // itself (its interval changes), and the mount's own read is the poll's.
  const { refresh } = poll;
  const readFor = useRef(wallet);
  useEffect(() => {
    const before = readFor.current;
    readFor.current = wallet;
    if (before && wallet && before !== wallet) refresh();
  }, [wallet, refresh]);

  if (!wallet) {
    return <p style={{ margin: 0, padding: bodyPadding(size), fontSize: 11, color: 'var(--vk-fg-3)' }}>connect wallet to track chain</p>;
  }
  if (rows.length === 0 && poll.loading) {
    return (
      <div style={{ padding: bodyPadding(size), display: 'flex', flexDirection: 'column', gap: 6 }}>
        {[0, 1, 2, 3].map((i) => (
          <Shimmer key={i} height={22} />
        ))}
      </div>
    );
  }
  const now = Date.now();
  return (
    <div data-widget="on-chain-alerts" style={{ padding: bodyPadding(size), display: 'flex', flexDirection: 'column', gap: 4 }}>
      {rows.length > 0 && poll.error && (
        <span title={`Cached: ${poll.error}`} style={{ alignSelf: 'flex-end', fontSize: 9, color: 'var(--vk-warn)' }}>
          cached
        </span>
      )}
      {rows.length === 0 ? (
        <p style={{ margin: 0, fontSize: 11, color: 'var(--vk-fg-3)' }}>{poll.error ? `error · ${poll.error}` : 'no signal'}</p>
      ) : (
        <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 3 }}>
          {rows.map((t, i) => {
            const sign = SIGNS[t.direction];
            const colour = t.error ? 'var(--vk-fg-4)' : sign.colour;
            return (
              <li key={`${t.hash}-${i}`} data-testid="chain-row">
                <button
                  type="button"
                  onClick={() => void openLink(`${EXPLORER_SITE}/tx/${encodeURIComponent(t.hash)}`)}
                  style={{ display: 'flex', alignItems: 'center', gap: 6, width: '100%', padding: 0, border: 0, background: 'none', color: 'var(--vk-fg-1)', fontSize: 11, cursor: 'pointer', textAlign: 'left' }}
                >
                  <span style={{ ...NUMERIC, width: 12, color: colour }}>{sign.sign}</span>
                  {t.error && <span style={{ fontSize: 8, padding: '0 4px', border: '1px solid var(--vk-bad)', color: 'var(--vk-bad)', borderRadius: 4 }}>FAIL</span>}
                  <span style={{ ...NUMERIC, color: colour }}>
                    {amountText(t.amount)} ETH
                  </span>
                  <span style={{ ...NUMERIC, color: 'var(--vk-fg-4)', fontSize: 10 }}>{chainAge(t.ts, now)}</span>
                  {size !== 'small' && (
                    <span style={{ ...NUMERIC, marginLeft: 'auto', color: 'var(--vk-fg-3)', fontSize: 10 }}>
                      {t.direction === 'in' ? 'from' : 'to'} {shortCounterparty(t.counterparty)}
                    </span>
                  )}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
