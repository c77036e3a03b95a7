import { sha256, toUtf8Bytes } from 'ethers';
import { v4 as uuidv4 } from 'uuid';

/** Lowercase hex SHA-256 of `salt:pin`, the back end's PIN digest form. */
export function pinDigest(salt: string, pin: string): string {
  return sha256(toUtf8Bytes(`${salt}:${pin}`)).slice(2);
}

/** A new salted digest: `<uuid v4 salt>:<digest>`, 101 characters; the PIN itself is never kept. */
export function makePinHash(pin: string): string {
  const salt = uuidv4();
  return `${salt}:${pinDigest(salt, pin)}`;
}

export function pinMatches(pinHash: string | null, pin: string): boolean {
  if (!pinHash) return false;
  const at = pinHash.indexOf(':');
  if (at < 0) return false;
  return pinDigest(pinHash.slice(0, at), pin) === pinHash.slice(at + 1);
}
