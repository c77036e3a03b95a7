// The relay's name API as the client calls it. Every call fails by throwing its text; nothing is
// retried or cached.
import { normalizeQivName } from './qivName';
import { parseQivRecord, type QivRecord } from './qivRecord';

export type QivSource = 'onchain' | 'relay';

export interface QivResolution {
  record: QivRecord;
  source: QivSource;
}

export interface QivRegistryConfig {
  mode: string;
  chainId: number;
  address: string | null;
  rpcConfigured: boolean;
  onchainEnabled: boolean;
  abi: string[];
}

/** The body of a failed answer: what the relay said, after the caller's own prefix. */
async function failure(prefix: string, res: Response): Promise<Error> {
  const body = await res.text().catch(() => '');
  return new Error(prefix + body);
}

async function readObject(res: Response): Promise<Record<string, unknown>> {
  const value: unknown = await res.json();
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** What a request that never reached the relay says, naming where it was sent. */
export function relayUnreachableText(url: string): string {
  let where = url;
  try {
    where = new URL(url).origin;
  } catch {
    // keep the text as given
  }
  return `Could not reach the relay at ${where}. Check that it is running and that Settings › Relay Server names it.`;
}

/**
 * `fetch` to the relay's HTTP API. A request that gets no answer at all (the relay is down, the
 * address is wrong, or the page may not reach it) rejects with the browser's bare "Failed to
 * fetch"; it is told here as an unreachable relay instead. Aborts pass through as they are.
 */
export async function fetchRelay(url: string, init?: RequestInit): Promise<Response> {
  try {
    return await fetch(url, init);
  } catch (error) {
    if (error instanceof TypeError) throw new Error(relayUnreachableText(url), { cause: error });
    throw error;
  }
}

function getJson(url: string): Promise<Response> {
  // `no-store` rather than a Cache-Control header: a header would cost a CORS preflight.
  return fetchRelay(url, { method: 'GET', cache: 'no-store' });
}

function postJson(url: string, body: unknown): Promise<Response> {
  return fetchRelay(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
}

function recordOrFail(value: unknown, missing: string): QivRecord {
  const record = parseQivRecord(value);
  if (!record) throw new Error(missing);
  return record;
}

export async function resolveQivName(base: string, name: string): Promise<QivResolution> {
  const normalized = normalizeQivName(name);
  const res = await getJson(`${base}/api/qiv/resolve/${encodeURIComponent(normalized)}`);
  if (!res.ok) throw await failure('.qiv resolve failed: ', res);
  const answer = await readObject(res);
  const record = recordOrFail(answer.record, '.qiv resolver returned no record.');
  return { record, source: answer.source === 'onchain' ? 'onchain' : 'relay' };
}

export interface QivClaimBody {
  token: string;
  name: string;
  walletAddress: string;
}

export async function claimQivName(base: string, body: QivClaimBody): Promise<{ record: QivRecord; created: boolean }> {
  const res = await postJson(`${base}/api/qiv/claim`, body);
  if (!res.ok) throw await failure('.qiv claim failed: ', res);
  const answer = await readObject(res);
  return { record: recordOrFail(answer.record, '.qiv claim returned no record.'), created: answer.created === true };
}

export async function listMyQivNames(base: string, token: string): Promise<QivRecord[]> {
  const res = await getJson(`${base}/api/qiv/mine?${new URLSearchParams({ token })}`);
  if (!res.ok) throw await failure('.qiv names failed: ', res);
  const answer = await readObject(res);
  if (!Array.isArray(answer.records)) return [];
  return answer.records.map(parseQivRecord).filter((r): r is QivRecord => r !== null);
}

export async function updateQivName(base: string, body: QivClaimBody): Promise<{ record: QivRecord }> {
  const res = await postJson(`${base}/api/qiv/update`, body);
  if (!res.ok) throw await failure('.qiv update failed: ', res);
  return { record: recordOrFail((await readObject(res)).record, '.qiv update returned no record.') };
}

export interface QivTransferBody {
  token: string;
  name: string;
  nextOwnerWalletAddress: string;
}

export async function transferQivName(base: string, body: QivTransferBody): Promise<{ record: QivRecord }> {
  const res = await postJson(`${base}/api/qiv/transfer`, body);
  if (!res.ok) throw await failure('.qiv transfer failed: ', res);
  return { record: recordOrFail((await readObject(res)).record, '.qiv transfer returned no record.') };
}

export async function revokeQivName(base: string, body: { token: string; name: string }): Promise<{ revoked: boolean; name: string }> {
  const res = await postJson(`${base}/api/qiv/revoke`, body);
  if (!res.ok) throw await failure('.qiv revoke failed: ', res);
  const answer = await readObject(res);
  return { revoked: answer.revoked === true, name: typeof answer.name === 'string' ? answer.name : body.name };
}

/** The registry settings with their defaults for anything missing or of the wrong kind. */
export function parseRegistryConfig(value: unknown): QivRegistryConfig {
  const c = value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  return {
    mode: typeof c.mode === 'string' ? c.mode : 'relay',
    chainId: typeof c.chainId === 'number' && Number.isFinite(c.chainId) ? c.chainId : 1,
    address: typeof c.address === 'string' && c.address.trim() !== '' ? c.address.trim() : null,
    rpcConfigured: c.rpcConfigured === true,
    onchainEnabled: c.onchainEnabled === true,
    abi: Array.isArray(c.abi) ? c.abi.filter((e): e is string => typeof e === 'string') : [],
  };
}

export async function getQivRegistryConfig(base: string): Promise<QivRegistryConfig> {
  const res = await getJson(`${base}/api/qiv/registry`);
  if (!res.ok) throw await failure('.qiv registry config failed: ', res);
  return parseRegistryConfig(await res.json());
}
