// Logging in to the relay with the wallet's key (a signed challenge) and registering this device.
import { Wallet } from 'ethers';
import { readChallenge, readDeviceRegistration, readVerify } from './frames';

export const DEFAULT_SESSION_MS = 86_400_000;
export const DEFAULT_DEVICE_NAME = 'vesk-desktop';

export interface WalletSession {
  walletAddress: string;
  token: string;
  method: 'created';
  expiresInMs?: number;
}

async function postJson<T>(
  url: string,
  body: Record<string, unknown>,
  failurePrefix: string,
  read: (answer: unknown) => T | null,
): Promise<T> {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(failurePrefix + (await res.text()));
  const answer = read(await res.json());
  if (answer === null) throw new Error(`${failurePrefix}unexpected answer`);
  return answer;
}

export function requestWalletChallenge(base: string, walletAddress: string): Promise<{ message: string }> {
  return postJson(`${base}/api/wallet/challenge`, { walletAddress }, 'Challenge request failed: ', readChallenge);
}

/** Signs the relay's challenge (EIP-191) with the key: 64 hexadecimal digits without "0x". */
export async function authenticateWallet(base: string, privateKeyHex: string): Promise<WalletSession> {
  const wallet = new Wallet(`0x${privateKeyHex}`);
  const { message } = await requestWalletChallenge(base, wallet.address);
  const signature = await wallet.signMessage(message);
  const answer = await postJson(
    `${base}/api/wallet/verify`,
    { walletAddress: wallet.address, message, signature },
    'Wallet verify failed: ',
    readVerify,
  );
  return { walletAddress: wallet.address, token: answer.token, method: 'created', expiresInMs: answer.expiresInMs };
}

export function registerDevice(
  base: string,
  { token, deviceName, kexPublicKey }: { token: string; deviceName: string; kexPublicKey?: string },
): Promise<{ deviceId: string }> {
  const body: Record<string, unknown> = { token, deviceName, platform: 'desktop' };
  if (kexPublicKey !== undefined) body.kexPublicKey = kexPublicKey;
  return postJson(`${base}/api/devices/register`, body, 'Device register failed: ', readDeviceRegistration);
}
