// The two record hashes that make a name record self-checking. The domain texts live in one
// JSON file that every party making or checking records (the test relay too) reads.
import nacl from 'tweetnacl';
import domains from './qivDomains.json';
import { normalizeQivName, normalizeWalletAddress } from './qivName';

export const QIV_CONTENT_DOMAIN: string = domains.content;
export const QIV_RECORD_DOMAIN: string = domains.record;

export type CanonicalValue = null | string | number | boolean | CanonicalValue[] | { [key: string]: CanonicalValue };

/** JSON with object keys in character-code order and no spaces. */
export function canonicalJson(value: CanonicalValue): string {
  if (value === null || typeof value !== 'object') return JSON.stringify(value);
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
  const keys = Object.keys(value).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return `{${keys.map((k) => `${JSON.stringify(k)}:${canonicalJson(value[k])}`).join(',')}}`;
}

/** The first 32 bytes of SHA-512 of the UTF-8 text, as 64 lowercase hexadecimal digits. */
export function registryHash(text: string): string {
  const digest = nacl.hash(new TextEncoder().encode(text));
  let hex = '';
  for (let i = 0; i < 32; i += 1) hex += digest[i].toString(16).padStart(2, '0');
  return hex;
}

export interface QivContentInput {
  name: string;
  ownerWallet: string;
  walletAddress: string;
  publicKey?: string | null;
  resolver?: string | null;
  version?: number | null;
}

function trimmedOr<T>(value: string | null | undefined, fallback: T): string | T {
  const t = typeof value === 'string' ? value.trim() : '';
  return t === '' ? fallback : t;
}

function contentObject(input: QivContentInput): { [key: string]: CanonicalValue } {
  const name = normalizeQivName(input.name);
  return {
    name,
    label: name.slice(0, -4),
    ownerWallet: normalizeWalletAddress(input.ownerWallet),
    walletAddress: normalizeWalletAddress(input.walletAddress),
    publicKey: trimmedOr(input.publicKey, null),
    resolver: trimmedOr(input.resolver, 'vesk-relay'),
    version: typeof input.version === 'number' ? input.version : 1,
  };
}

export function computeQivContentHash(input: QivContentInput): string {
  return registryHash(QIV_CONTENT_DOMAIN + canonicalJson(contentObject(input)));
}

export function computeQivRecordHash(input: QivContentInput & { contentHash: string }): string {
  const object = { ...contentObject(input), contentHash: input.contentHash.trim().toLowerCase() };
  return registryHash(QIV_RECORD_DOMAIN + canonicalJson(object));
}
