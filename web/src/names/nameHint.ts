// The one-line hint under inputs that take a wallet address or a `.qiv` name: shown at once,
// then, for a name, replaced by the answer of a lookup 350 ms after the last change.
import { useEffect, useRef, useState } from 'react';
import { useSettingsStore } from '../stores';
import { DEFAULT_RELAY_URL, toHttpBase } from '../relay/relayUrl';
import { isValidQivName, isWalletAddress, shortenMiddle } from './qivName';
import { resolveQivName, type QivSource } from './qivRelay';
import { meantAsWalletAddress, walletAddressProblem } from './walletAddress';
import { errorText } from '../text/errorText';

export const QIV_LOOKUP_DELAY_MS = 350;

export type HintTone = 'good' | 'warn' | 'muted';

export interface NameHint {
  message: string;
  tone: HintTone;
}

/** What to show for an input: nothing, a hint, or a hint now and a lookup's answer later. */
export type HintPlan = null | { hint: NameHint; lookup?: () => Promise<NameHint> };


export const sourceLabel = (source: QivSource): string => (source === 'onchain' ? 'on-chain' : 'relay');

/** The relay's HTTP base: the settings' relay URL, else the default. */
export function useRelayHttpBase(): string {
  const url = useSettingsStore((s) => s.relayServerUrl);
  return toHttpBase(url ?? DEFAULT_RELAY_URL);
}

/** A name that resolves on the relay: "<name> -> <address> via <source>", or the failure's text. */
export function resolvingPlan(base: string, name: string): HintPlan {
  return {
    hint: { message: 'Resolving .qiv...', tone: 'muted' },
    lookup: () =>
      resolveQivName(base, name).then(
        ({ record, source }) => ({
          message: `${record.name} -> ${shortenMiddle(record.walletAddress)} via ${sourceLabel(source)}`,
          tone: 'good' as const,
        }),
        (error) => ({ message: errorText(error), tone: 'warn' as const }),
      ),
  };
}

/** Chat list and search: only a query ending in ".qiv" gets a hint. */
export function qivQueryPlan(base: string, query: string): HintPlan {
  const trimmed = query.trim();
  if (!trimmed.toLowerCase().endsWith('.qiv')) return null;
  if (!isValidQivName(trimmed)) return { hint: { message: 'Invalid .qiv name.', tone: 'warn' } };
  return resolvingPlan(base, trimmed);
}

/**
 * Recipient inputs (new chat, payments): a wallet address first, else a `.qiv` name. Text meant
 * as an address (it starts with "0x") is never taken for a name; a malformed one, or one whose
 * checksum does not match, is said to be so.
 */
export function recipientPlan(base: string, input: string): HintPlan {
  const trimmed = input.trim();
  if (trimmed === '') return null;
  if (isWalletAddress(trimmed) || meantAsWalletAddress(trimmed)) {
    const problem = walletAddressProblem(trimmed);
    if (problem) return { hint: { message: problem, tone: 'warn' } };
    return { hint: { message: `Wallet ${shortenMiddle(trimmed.toLowerCase())}`, tone: 'good' } };
  }
  return qivQueryPlan(base, trimmed);
}

/**
 * The hint of `plan`, recomputed whenever `key` changes (the input, the relay base, whatever
 * the plan depends on). A later change cancels a pending lookup, and an answer that arrives
 * after a change is dropped, so an overtaken lookup never shows.
 */
export function useNameHint(key: string, plan: () => HintPlan): NameHint | null {
  const [hint, setHint] = useState<NameHint | null>(null);
  const planRef = useRef(plan);
  planRef.current = plan;
  useEffect(() => {
    const p = planRef.current();
    setHint(p ? p.hint : null);
    const lookup = p?.lookup;
    if (!lookup) return undefined;
    let live = true;
    const timer = setTimeout(() => {
      lookup().then(
        (answer) => live && setHint(answer),
        (error) => live && setHint({ message: errorText(error), tone: 'warn' }),
      );
    }, QIV_LOOKUP_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [key]);
  return hint;
}
