// The on-chain registry, written through the user's injected EIP-1193 wallet.
import { BrowserProvider, Contract, Interface, getAddress, id, type Eip1193Provider, type Signer } from 'ethers';
import { computeQivContentHash, computeQivRecordHash } from './qivHash';
import { normalizeQivName, normalizeWalletAddress } from './qivName';
import { recordFromChain, type QivChainTuple } from './qivRecord';
import { getQivRegistryConfig, type QivRegistryConfig } from './qivRelay';

export const QIV_REGISTRY_ABI = [
  'function resolve(string label) view returns (tuple(address owner,address walletAddress,bytes32 contentHash,bytes32 recordHash,string resolver,uint64 mintedAt,uint64 updatedAt,uint64 expiresAt,uint8 status))',
  'function claim(string label,address walletAddress,bytes32 contentHash,bytes32 recordHash,string resolver,uint64 expiresAt)',
  'function updateRecord(string label,address walletAddress,bytes32 contentHash,bytes32 recordHash,string resolver,uint64 expiresAt)',
  'function transferName(string label,address nextOwner,bytes32 contentHash,bytes32 recordHash)',
  'function revoke(string label)',
  // The registry's refusals, so that a reverted write names its reason instead of an
  // "unknown custom error".
  'error QivNameNotFound(string label)',
  'error QivNameTaken(string label)',
  'error QivNotOwner(string label)',
  'error QivInvalidLabel(string label)',
] as const;

export const QIV_NOT_FOUND_ERROR = 'error QivNameNotFound(string label)';

/** What each refusal of the registry means for the user, by the label it names. */
const REFUSAL_TEXTS: Record<string, (label: string) => string> = {
  QivNameNotFound: (label) => `${label}.qiv is not registered on chain.`,
  QivNameTaken: (label) => `${label}.qiv is already taken on chain. Choose another name.`,
  QivNotOwner: (label) => `This wallet does not own ${label}.qiv on chain; only its owner can change it. Switch to the owner's account and retry.`,
  QivInvalidLabel: (label) => `"${label}" is not a valid .qiv name: use 3-32 lowercase letters, numbers, or middle hyphens.`,
};

const registryInterface = new Interface(QIV_REGISTRY_ABI as unknown as string[]);

/** The revert data of a failed call, wherever the EVM library put it. */
function revertData(error: unknown): string | null {
  const e = error as { data?: unknown; info?: { error?: { data?: unknown } } } | null;
  if (typeof e?.data === 'string') return e.data;
  return typeof e?.info?.error?.data === 'string' ? e.info.error.data : null;
}

/**
 * The user's text for a write the registry refused, or null for any other failure. A refusal
 * met while the wallet estimates gas comes undecoded (the contract's errors are not applied
 * there), so the revert data is decoded here against the registry's errors.
 */
export function registryRefusalText(error: unknown): string | null {
  let revert = (error as { revert?: { name?: unknown; args?: ArrayLike<unknown> } | null } | null)?.revert ?? null;
  if (!revert) {
    const data = revertData(error);
    try {
      revert = data ? registryInterface.parseError(data) : null;
    } catch {
      revert = null;
    }
  }
  const text = typeof revert?.name === 'string' ? REFUSAL_TEXTS[revert.name] : undefined;
  if (!text) return null;
  const label = revert?.args && revert.args.length > 0 ? String(revert.args[0]) : '';
  return `The .qiv registry refused: ${text(label)}`;
}
const NOT_FOUND_SELECTOR = id('QivNameNotFound(string)').slice(0, 10);

export const NO_REGISTRY_ERROR = 'No on-chain .qiv registry is configured on this relay.';
export const NO_WALLET_MINT_ERROR =
  'No browser wallet in this window: .qiv names are minted on chain from a browser wallet’s own account. Open VESK in a browser with a wallet to mint.';
export const NO_WALLET_WRITE_ERROR =
  'No browser wallet in this window: on-chain .qiv records are written from a browser wallet’s own account. Open VESK in a browser with a wallet to change them.';
export const NO_SIGNER_ADDRESS_ERROR = 'Could not determine on-chain .qiv signer address.';

/** The config's entries first, then the registry's own; an entry equal to an earlier one is dropped. */
export function registryAbi(config: Pick<QivRegistryConfig, 'abi'>): string[] {
  return [...new Set([...config.abi, ...QIV_REGISTRY_ABI])];
}

export function registryContract(config: QivRegistryConfig, runner: Signer | BrowserProvider): Contract {
  return new Contract(config.address as string, registryAbi(config), runner);
}

declare global {
  interface Window {
    ethereum?: Eip1193Provider;
  }
}

/** The injected wallet of the page, if any. */
export function injectedWallet(): Eip1193Provider | null {
  const wallet = typeof window === 'undefined' ? undefined : window.ethereum;
  return wallet && typeof wallet.request === 'function' ? wallet : null;
}

interface WriteSession {
  config: QivRegistryConfig;
  provider: BrowserProvider;
  signer: Signer;
  owner: string;
  contract: Contract;
}

async function openWriteSession(base: string, noWalletText: string): Promise<WriteSession> {
  const config = await getQivRegistryConfig(base);
  if (!config.onchainEnabled || !config.address) throw new Error(NO_REGISTRY_ERROR);
  const wallet = injectedWallet();
  if (!wallet) throw new Error(noWalletText);
  const provider = new BrowserProvider(wallet);
  // A write on the wrong chain, or to an address without code, would "succeed" without
  // touching the registry: refuse both before anything is signed.
  const network = await provider.getNetwork();
  if (network.chainId !== BigInt(config.chainId)) {
    throw new Error(`The wallet is on chain ${network.chainId}; the .qiv registry is on chain ${config.chainId}. Switch networks and retry.`);
  }
  const code = await provider.getCode(config.address);
  if (!code || code === '0x') {
    throw new Error(`No .qiv registry contract at ${config.address} on chain ${config.chainId}.`);
  }
  const signer = await provider.getSigner();
  let owner: string;
  try {
    owner = (await signer.getAddress()).toLowerCase();
  } catch {
    throw new Error(NO_SIGNER_ADDRESS_ERROR);
  }
  if (!owner) throw new Error(NO_SIGNER_ADDRESS_ERROR);
  return { config, provider, signer, owner, contract: registryContract(config, signer) };
}

function hashesFor(fields: { name: string; ownerWallet: string; walletAddress: string; resolver: string }) {
  const contentHash = computeQivContentHash(fields);
  return { contentHash, recordHash: computeQivRecordHash({ ...fields, contentHash }) };
}

async function sendAndWait(contract: Contract, method: string, args: unknown[]): Promise<string> {
  try {
    const tx = await contract.getFunction(method)(...args);
    const receipt = await tx.wait();
    return (receipt?.hash as string | undefined) ?? (tx.hash as string);
  } catch (error) {
    const refusal = registryRefusalText(error);
    throw refusal === null ? error : new Error(refusal, { cause: error });
  }
}

/** True for a revert carrying the registry's QivNameNotFound error, decoded or not. */
export function isNameNotFound(error: unknown): boolean {
  const e = error as { revert?: { name?: string }; data?: unknown; info?: { error?: { data?: unknown } } } | null;
  if (e?.revert?.name === 'QivNameNotFound') return true;
  const data = typeof e?.data === 'string' ? e.data : typeof e?.info?.error?.data === 'string' ? e.info.error.data : '';
  return data.toLowerCase().startsWith(NOT_FOUND_SELECTOR);
}

/** The current record of a name on chain, verified; "not minted yet" for an unknown label. */
export async function readChainRecord(contract: Contract, name: string) {
  const normalized = normalizeQivName(name);
  let tuple: QivChainTuple;
  try {
    tuple = (await contract.getFunction('resolve')(normalized.slice(0, -4))) as QivChainTuple;
  } catch (error) {
    if (isNameNotFound(error)) throw new Error(`${normalized} has not been minted yet.`);
    throw error;
  }
  return recordFromChain(normalized, tuple);
}

export interface QivWriteAnswer {
  txHash: string;
  name: string;
  registryAddress: string;
  chainId: number;
}

export interface QivRecordWriteAnswer extends QivWriteAnswer {
  label: string;
  contentHash: string;
  recordHash: string;
}

async function writeRecord(
  base: string,
  method: 'claim' | 'updateRecord',
  input: { name: string; walletAddress: string },
  noWalletText: string,
): Promise<QivRecordWriteAnswer> {
  const name = normalizeQivName(input.name);
  const target = normalizeWalletAddress(input.walletAddress);
  const s = await openWriteSession(base, noWalletText);
  const { contentHash, recordHash } = hashesFor({ name, ownerWallet: s.owner, walletAddress: target, resolver: 'qiv-registry' });
  const label = name.slice(0, -4);
  const txHash = await sendAndWait(s.contract, method, [label, getAddress(target), `0x${contentHash}`, `0x${recordHash}`, 'qiv-registry', 0]);
  return { txHash, name, label, contentHash, recordHash, registryAddress: s.config.address as string, chainId: s.config.chainId };
}

export function claimQivNameOnchain(base: string, input: { name: string; walletAddress: string }) {
  return writeRecord(base, 'claim', input, NO_WALLET_MINT_ERROR);
}

export function updateQivNameOnchain(base: string, input: { name: string; walletAddress: string }) {
  return writeRecord(base, 'updateRecord', input, NO_WALLET_WRITE_ERROR);
}

export async function transferQivNameOnchain(
  base: string,
  input: { name: string; nextOwnerWalletAddress: string },
): Promise<QivWriteAnswer & { nextOwnerWalletAddress: string; contentHash: string; recordHash: string }> {
  const name = normalizeQivName(input.name);
  const nextOwner = normalizeWalletAddress(input.nextOwnerWalletAddress);
  const s = await openWriteSession(base, NO_WALLET_WRITE_ERROR);
  // A name not minted, expired or inconsistent fails here, before anything is sent.
  const current = await readChainRecord(s.contract, name);
  const { contentHash, recordHash } = hashesFor({
    name,
    ownerWallet: nextOwner,
    walletAddress: current.walletAddress,
    resolver: current.resolver,
  });
  const txHash = await sendAndWait(s.contract, 'transferName', [name.slice(0, -4), getAddress(nextOwner), `0x${contentHash}`, `0x${recordHash}`]);
  return {
    txHash,
    name,
    nextOwnerWalletAddress: nextOwner,
    contentHash,
    recordHash,
    registryAddress: s.config.address as string,
    chainId: s.config.chainId,
  };
}

export async function revokeQivNameOnchain(base: string, input: { name: string }): Promise<QivWriteAnswer> {
  const name = normalizeQivName(input.name);
  const s = await openWriteSession(base, NO_WALLET_WRITE_ERROR);
  const txHash = await sendAndWait(s.contract, 'revoke', [name.slice(0, -4)]);
  return { txHash, name, registryAddress: s.config.address as string, chainId: s.config.chainId };
}
