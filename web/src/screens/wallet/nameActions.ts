// The four name actions of the wallet screen: on chain first when the relay's registry says so
// (then the relay too, its failure ignored), else on the relay alone.
import {
  claimQivName,
  claimQivNameOnchain,
  getQivRegistryConfig,
  normalizeQivName,
  revokeQivName,
  revokeQivNameOnchain,
  transferQivName,
  transferQivNameOnchain,
  updateQivName,
  updateQivNameOnchain,
} from '../../names';
import { shortAction, txShort, type Outcome } from './walletText';

export type NameAction = 'claim' | 'update' | 'transfer' | 'revoke';

export interface NameActionInput {
  base: string;
  token: string | null;
  walletAddress: string;
  name: string;
  updateTarget: string;
  newOwner: string;
}

const ONCHAIN_VERB: Record<NameAction, string> = { claim: 'minted', update: 'updated', transfer: 'transferred', revoke: 'revoked' };

async function onChain(action: NameAction, i: NameActionInput): Promise<string> {
  const target = i.updateTarget.trim() || i.walletAddress;
  switch (action) {
    case 'claim':
      return (await claimQivNameOnchain(i.base, { name: i.name, walletAddress: i.walletAddress })).txHash;
    case 'update':
      return (await updateQivNameOnchain(i.base, { name: i.name, walletAddress: target })).txHash;
    case 'transfer':
      return (await transferQivNameOnchain(i.base, { name: i.name, nextOwnerWalletAddress: i.newOwner })).txHash;
    case 'revoke':
      return (await revokeQivNameOnchain(i.base, { name: i.name })).txHash;
  }
}

async function onRelay(action: NameAction, i: NameActionInput, token: string): Promise<Outcome> {
  const target = i.updateTarget.trim() || i.walletAddress;
  switch (action) {
    case 'claim': {
      const { record } = await claimQivName(i.base, { token, name: i.name, walletAddress: i.walletAddress });
      return { text: `${record.name} minted to ${shortAction(record.walletAddress)}`, ok: true };
    }
    case 'update': {
      const { record } = await updateQivName(i.base, { token, name: i.name, walletAddress: target });
      return { text: `${record.name} updated to ${shortAction(record.walletAddress)}`, ok: true };
    }
    case 'transfer': {
      const { record } = await transferQivName(i.base, { token, name: i.name, nextOwnerWalletAddress: i.newOwner });
      return { text: `${record.name} transferred to ${shortAction(record.ownerWallet)}`, ok: true };
    }
    case 'revoke': {
      const { revoked, name } = await revokeQivName(i.base, { token, name: i.name });
      return revoked ? { text: `${name} revoked.`, ok: true } : { text: `${name} was already inactive.`, ok: false };
    }
  }
}

/** Runs one action; answers the status line. Throws the failure's text. */
export async function runNameAction(action: NameAction, i: NameActionInput): Promise<Outcome> {
  const config = await getQivRegistryConfig(i.base);
  if (config.onchainEnabled) {
    const txHash = await onChain(action, i);
    if (i.token) {
      // The chain is the registry of record here; the relay's copy may lag or refuse.
      await onRelay(action, i, i.token).catch(() => undefined);
    }
    return { text: `${normalizeQivName(i.name)} ${ONCHAIN_VERB[action]} on-chain. Tx ${txShort(txHash)}`, ok: true };
  }
  if (!i.token) throw new Error('Connect wallet relay first.');
  return onRelay(action, i, i.token);
}
