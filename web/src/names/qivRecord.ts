// Name records: the relay's records checked for shape, and records read from the contract
// checked against their own hashes.
import { getAddress } from 'ethers';
import { computeQivContentHash, computeQivRecordHash } from './qivHash';
import { normalizeQivName, normalizeWalletAddress } from './qivName';

export interface QivRecord {
  name: string;
  label: string;
  ownerWallet: string;
  walletAddress: string;
  publicKey: string | null;
  contentHash: string;
  recordHash: string;
  resolver: string;
  version: number;
  status: string;
  mintedAt: number;
  updatedAt: number;
  expiresAt: number | null;
}

/** The `resolve` tuple of the registry contract (times in seconds, 0 for none). */
export interface QivChainTuple {
  owner: string;
  walletAddress: string;
  contentHash: string;
  recordHash: string;
  resolver: string;
  mintedAt: bigint | number;
  updatedAt: bigint | number;
  expiresAt: bigint | number;
  status: bigint | number;
}

const text = (v: unknown, fallback = ''): string => (typeof v === 'string' ? v : fallback);
const int = (v: unknown, fallback: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

/**
 * A record as the relay sent it, with its kinds checked: the name and both addresses must be
 * text; everything else takes its default when missing or of the wrong kind. Null when the
 * value is not a record at all.
 */
export function parseQivRecord(value: unknown): QivRecord | null {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const r = value as Record<string, unknown>;
  if (typeof r.name !== 'string' || typeof r.walletAddress !== 'string') return null;
  const publicKey = typeof r.publicKey === 'string' && r.publicKey.trim() !== '' ? r.publicKey.trim() : null;
  return {
    name: r.name,
    label: text(r.label, r.name.replace(/\.qiv$/i, '')),
    ownerWallet: text(r.ownerWallet),
    walletAddress: r.walletAddress,
    publicKey,
    contentHash: text(r.contentHash),
    recordHash: text(r.recordHash),
    resolver: text(r.resolver, 'vesk-relay') || 'vesk-relay',
    version: int(r.version, 1),
    status: text(r.status),
    mintedAt: int(r.mintedAt, 0),
    updatedAt: int(r.updatedAt, 0),
    expiresAt: typeof r.expiresAt === 'number' && Number.isFinite(r.expiresAt) ? r.expiresAt : null,
  };
}

function storedHash(value: string, field: string): string {
  const hex = value.trim().toLowerCase().replace(/^0x/, '');
  if (!/^[0-9a-f]{64}$/.test(hex)) throw new Error(`QIV record ${field} is invalid.`);
  return hex;
}

/** Throws unless the record's stored hashes are those of its own fields. */
export function verifyQivRecord(record: QivRecord): void {
  const fields = {
    name: normalizeQivName(record.name),
    ownerWallet: normalizeWalletAddress(record.ownerWallet),
    walletAddress: normalizeWalletAddress(record.walletAddress),
    publicKey: record.publicKey,
    resolver: record.resolver,
    version: record.version,
  };
  const contentHash = storedHash(record.contentHash, 'content hash');
  const recordHash = storedHash(record.recordHash, 'record hash');
  if (computeQivContentHash(fields) !== contentHash) throw new Error('QIV record content hash mismatch.');
  if (computeQivRecordHash({ ...fields, contentHash }) !== recordHash) throw new Error('QIV record hash mismatch.');
}

const ms = (seconds: bigint | number): number => {
  const n = Number(seconds);
  return n > 0 ? n * 1000 : 0;
};

/** The verified record of a contract tuple; refuses names not minted (status 1) or expired. */
export function recordFromChain(name: string, tuple: QivChainTuple, now: number = Date.now()): QivRecord {
  if (Number(tuple.status) !== 1) throw new Error(`${name} has not been minted yet.`);
  // Expiry 0 means none: the names this client mints carry 0 and must never read as expired.
  const expiresAt = ms(tuple.expiresAt) || null;
  if (expiresAt !== null && expiresAt <= now) throw new Error(`${name} has expired.`);
  const normalized = normalizeQivName(name);
  const bare = (h: string) => h.trim().toLowerCase().replace(/^0x/, '');
  const record: QivRecord = {
    name: normalized,
    label: normalized.slice(0, -4),
    ownerWallet: getAddress(tuple.owner).toLowerCase(),
    walletAddress: getAddress(tuple.walletAddress).toLowerCase(),
    publicKey: null,
    contentHash: bare(tuple.contentHash),
    recordHash: bare(tuple.recordHash),
    resolver: tuple.resolver.trim() || 'qiv-registry',
    version: 1,
    status: 'minted',
    mintedAt: ms(tuple.mintedAt),
    updatedAt: ms(tuple.updatedAt),
    expiresAt,
  };
  verifyQivRecord(record);
  return record;
}
