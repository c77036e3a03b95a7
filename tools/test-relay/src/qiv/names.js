// The .qiv name rules and record hashes, as the client makes and checks them. The domain texts
// come from the client's own file so the two can never drift apart.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';

const DOMAINS = JSON.parse(readFileSync(new URL('../../../../web/src/names/qivDomains.json', import.meta.url), 'utf8'));
export const CONTENT_DOMAIN = DOMAINS.content;
export const RECORD_DOMAIN = DOMAINS.record;

const LABEL_RE = /^[a-z0-9](?:[a-z0-9-]{1,30})[a-z0-9]$/;
const WALLET_RE = /^0x[0-9a-fA-F]{40}$/;

export class NameRuleError extends Error {}

export function normalizeQivName(text) {
  let name = String(text).trim().toLowerCase();
  if (name.startsWith('@')) name = name.slice(1);
  if (!name.endsWith('.qiv')) name += '.qiv';
  const parts = name.split('.');
  if (parts.length !== 2 || parts[1] !== 'qiv') throw new NameRuleError('QIV names must use the .qiv suffix.');
  if (!LABEL_RE.test(parts[0])) throw new NameRuleError('QIV names use 3-32 lowercase letters, numbers, or middle hyphens.');
  return `${parts[0]}.qiv`;
}

export function normalizeWalletAddress(text) {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  if (!WALLET_RE.test(trimmed)) throw new NameRuleError('Invalid wallet address.');
  return trimmed.toLowerCase();
}

export function canonicalJson(value) {
  if (value === null || typeof value !== 'object') return JSON.stringify(value);
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
  const keys = Object.keys(value).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return `{${keys.map((k) => `${JSON.stringify(k)}:${canonicalJson(value[k])}`).join(',')}}`;
}

export function registryHash(text) {
  return createHash('sha512').update(text, 'utf8').digest().subarray(0, 32).toString('hex');
}

/** A full record with both hashes computed from its fields. */
export function buildRecord({ name, ownerWallet, walletAddress, version = 1, status = 'active', mintedAt, updatedAt }) {
  const content = {
    name,
    label: name.slice(0, -4),
    ownerWallet,
    walletAddress,
    publicKey: null,
    resolver: 'vesk-relay',
    version,
  };
  const contentHash = registryHash(CONTENT_DOMAIN + canonicalJson(content));
  const recordHash = registryHash(RECORD_DOMAIN + canonicalJson({ ...content, contentHash }));
  return { ...content, contentHash, recordHash, status, mintedAt, updatedAt, expiresAt: null };
}
