// Native-token payments by wallet address or .qiv name. The relay turns a request into an
// intent; every field of the intent is checked against the request and against itself before
// the injected wallet is asked to sign anything.
import { BrowserProvider, type Eip1193Provider } from 'ethers';
import { CHECKSUM_TEXT, checksumMatches, fetchRelay, isWalletAddress, meantAsWalletAddress, normalizeQivName, normalizeWalletAddress, NOT_A_WALLET_TEXT } from '../names';
import { injectedWallet } from '../names/qivContract';

export const MAX_INTENT_AGE_MS = 300_000;
export const DEFAULT_CLOCK_SKEW_MS = 120_000;
export const WEI_PER_NATIVE = 10n ** 18n;
const MAX_WHOLE = Number.MAX_SAFE_INTEGER; // 2^53 - 1

export interface PaymentIntent {
  token: string;
  createdAt: number;
  toWalletAddress: string;
  recipientInput: string;
  resolvedName: string | null;
  chainId: number;
  amountWei: string;
  amount: string;
  eip681: string;
}

export interface PaymentRequest {
  recipient: string;
  amount: string;
  chainId: number;
}

export type PaymentRecipient = { kind: 'wallet' | 'qiv'; value: string };

export interface VerifyOptions {
  expectedChainId?: number;
  expectedRecipient?: string;
  maxAgeMs?: number;
  nowMs?: number;
  maxClockSkewMs?: number;
}

export interface VerifiedIntent {
  toWalletAddress: string;
  amountWei: bigint;
  chainId: number;
}

export interface PaymentReceipt {
  txHash: string;
  toWalletAddress: string;
  amountWei: string;
}

const AMOUNT_RE = /^(0|[1-9][0-9]*)(?:\.([0-9]{1,18}))?$/;
const POSITIVE_WEI_RE = /^[1-9][0-9]*$/;

function isWhole(value: unknown, min: number): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= min && value <= MAX_WHOLE;
}

/** Native tokens as typed ("0.01") to wei as decimal text. */
export function parseNativeAmount(value: unknown): string {
  const m = typeof value === 'string' ? AMOUNT_RE.exec(value) : null;
  if (!m) throw new Error('Payment intent amount must be a native-token decimal with up to 18 places.');
  if (!/[1-9]/.test(value as string)) throw new Error('Payment intent amount must be greater than zero.');
  const fraction = (m[2] ?? '').padEnd(18, '0');
  return (BigInt(m[1]) * WEI_PER_NATIVE + BigInt(fraction)).toString();
}

export function buildEip681Uri({ toWalletAddress, chainId, amountWei }: { toWalletAddress: string; chainId: number; amountWei: string }): string {
  if (!isWhole(chainId, 1)) throw new Error('Payment intent chain id is invalid.');
  if (typeof amountWei !== 'string' || !POSITIVE_WEI_RE.test(amountWei)) throw new Error('Payment intent amount must be positive wei.');
  return `ethereum:${normalizeWalletAddress(toWalletAddress)}@${chainId}?value=${amountWei}`;
}

export function parsePaymentRecipient(value: unknown): PaymentRecipient {
  if (typeof value !== 'string' || value.trim() === '') throw new Error('Payment intent recipient is invalid.');
  if (isWalletAddress(value)) {
    // A payment cannot be taken back: a mixed-case address whose checksum fails is a typo.
    if (!checksumMatches(value)) throw new Error(CHECKSUM_TEXT);
    return { kind: 'wallet', value: normalizeWalletAddress(value) };
  }
  // "0x123" is a mistyped address, not the name "0x123.qiv".
  if (meantAsWalletAddress(value)) throw new Error(NOT_A_WALLET_TEXT);
  return { kind: 'qiv', value: normalizeQivName(value) };
}

/** Checks an intent in a fixed order; the first failing check throws its text. */
export function verifyPaymentIntent(intent: unknown, options: VerifyOptions = {}): VerifiedIntent {
  const i = (intent !== null && typeof intent === 'object' ? intent : {}) as Record<string, unknown>;
  if (i.token !== 'native') throw new Error('Unsupported payment intent token.');
  if (!isWhole(i.createdAt, 1)) throw new Error('Payment intent timestamp is invalid.');
  const createdAt = i.createdAt;

  if (options.maxAgeMs !== undefined) {
    const now = options.nowMs ?? Date.now();
    const skew = options.maxClockSkewMs ?? DEFAULT_CLOCK_SKEW_MS;
    if (!isWhole(now, 1)) throw new Error('Payment intent verification time is invalid.');
    if (!isWhole(options.maxAgeMs, 1)) throw new Error('Payment intent max age is invalid.');
    if (!isWhole(skew, 0)) throw new Error('Payment intent clock skew is invalid.');
    if (createdAt > now + skew) throw new Error('Payment intent timestamp is in the future.');
    if (now - createdAt > options.maxAgeMs) throw new Error('Payment intent is stale.');
  }

  if (typeof i.toWalletAddress !== 'string' || !isWalletAddress(i.toWalletAddress)) {
    throw new Error('Payment intent recipient is not a wallet address.');
  }
  const target = normalizeWalletAddress(i.toWalletAddress);

  const recipient = parsePaymentRecipient(i.recipientInput);
  if (recipient.kind === 'wallet') {
    if (recipient.value !== target) throw new Error('Payment intent direct-wallet recipient does not match target wallet.');
    // Missing is not null: a relay that leaves the key out has not said "no name".
    if (i.resolvedName !== null) throw new Error('Payment intent direct-wallet recipient must not include a resolved .qiv name.');
  } else if (i.resolvedName !== recipient.value) {
    throw new Error('Payment intent resolved name does not match recipient.');
  }

  if (options.expectedRecipient !== undefined) {
    const expected = parsePaymentRecipient(options.expectedRecipient);
    if (expected.kind !== recipient.kind || expected.value !== recipient.value) {
      throw new Error('Payment intent recipient does not match requested recipient.');
    }
  }

  if (!isWhole(i.chainId, 1)) throw new Error('Payment intent chain id is invalid.');
  const chainId = i.chainId;
  if (options.expectedChainId !== undefined) {
    if (!isWhole(options.expectedChainId, 1)) throw new Error('Expected payment intent chain id is invalid.');
    if (options.expectedChainId !== chainId) {
      throw new Error(`Payment intent chain id ${chainId} does not match requested chain id ${options.expectedChainId}.`);
    }
  }

  if (typeof i.amountWei !== 'string' || !POSITIVE_WEI_RE.test(i.amountWei)) throw new Error('Payment intent amount must be positive wei.');
  if (parseNativeAmount(i.amount) !== i.amountWei) throw new Error('Payment intent amount does not match wei amount.');

  if (i.eip681 !== buildEip681Uri({ toWalletAddress: target, chainId, amountWei: i.amountWei })) {
    throw new Error('Payment intent EIP-681 URI does not match recipient, chain id, and amount.');
  }
  return { toWalletAddress: target, amountWei: BigInt(i.amountWei), chainId };
}

/** Asks the relay for an intent and checks it against the request before handing it on. */
export async function createPaymentIntent(base: string, request: PaymentRequest): Promise<PaymentIntent> {
  // A recipient that can only be a typo is refused before the relay hears of it.
  parsePaymentRecipient(request.recipient);
  const res = await fetchRelay(`${base}/api/qiv/payment-intent`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ recipient: request.recipient, amount: request.amount, chainId: request.chainId }),
  });
  if (!res.ok) throw new Error(`Payment intent failed: ${await res.text()}`);
  let answer: unknown = null;
  try {
    answer = await res.json();
  } catch {
    answer = null;
  }
  const intent = answer !== null && typeof answer === 'object' ? (answer as { intent?: unknown }).intent : undefined;
  if (intent === undefined || intent === null) throw new Error('Payment intent response missing intent.');
  verifyPaymentIntent(intent, { expectedChainId: request.chainId, expectedRecipient: request.recipient, maxAgeMs: MAX_INTENT_AGE_MS });
  // The intent must pay what was typed: without this a relay could name any amount whose own
  // fields agree with each other.
  if ((intent as PaymentIntent).amountWei !== parseNativeAmount(request.amount)) {
    throw new Error('Payment intent amount does not match requested amount.');
  }
  return intent as PaymentIntent;
}

/** A chain id as wallets report it: a number, a big integer, or decimal or "0x" text. */
export function readChainId(value: unknown): number | null {
  let n: bigint | null = null;
  if (typeof value === 'number') return isWhole(value, 1) ? value : null;
  if (typeof value === 'bigint') n = value;
  else if (typeof value === 'string') {
    const t = value.trim();
    if (/^[0-9]+$/.test(t) || /^0x[0-9a-fA-F]+$/.test(t)) n = BigInt(t);
  }
  if (n === null || n < 1n || n > BigInt(MAX_WHOLE)) return null;
  return Number(n);
}

export const NO_BROWSER_WALLET_PAYMENT =
  'No browser wallet in this window: payments are sent from a browser wallet’s own account. Open VESK in a browser with a wallet to pay.';

/** Re-checks the intent, then has the injected wallet send the transfer; answers on the hash. */
export async function sendNativePayment(intent: PaymentIntent): Promise<PaymentReceipt> {
  const verified = verifyPaymentIntent(intent, { maxAgeMs: MAX_INTENT_AGE_MS });
  const ethereum: Eip1193Provider | null = injectedWallet();
  if (!ethereum) throw new Error(NO_BROWSER_WALLET_PAYMENT);
  const provider = new BrowserProvider(ethereum);
  try {
    const connected = readChainId(await provider.send('eth_chainId', []));
    if (connected === null) throw new Error('Could not determine connected EVM chain id.');
    if (connected !== verified.chainId) {
      throw new Error(`Payment network mismatch: connected chain ${connected} does not match payment intent chain ${verified.chainId}.`);
    }
    const signer = await provider.getSigner();
    const tx = await signer.sendTransaction({ to: verified.toWalletAddress, value: verified.amountWei });
    return { txHash: tx.hash, toWalletAddress: verified.toWalletAddress, amountWei: intent.amountWei };
  } finally {
    provider.destroy();
  }
}
