// Time-based one-time passwords (RFC 6238 over RFC 4226, HMAC-SHA-1, six digits, 30 s).

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
export const PERIOD = 30;

/** Base32 as written by people: any case, blanks and "=" ignored; leftover bits dropped. */
export function base32Decode(text: string): Uint8Array {
  const out: number[] = [];
  let bits = 0;
  let value = 0;
  for (const ch of text.toUpperCase()) {
    const i = ALPHABET.indexOf(ch);
    if (i < 0) continue;
    value = (value << 5) | i;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push((value >>> bits) & 0xff);
    }
    value &= (1 << bits) - 1;
  }
  return Uint8Array.from(out);
}

/** The stored form of a typed secret: capitals, no white space. */
export const cleanSecret = (typed: string) => typed.toUpperCase().replace(/\s+/g, '');

// Imported keys by secret: a new window signs with the key it already has.
const keys = new Map<string, Promise<CryptoKey>>();
const KEY_CACHE_MAX = 200;

function keyFor(secret: string, bytes: Uint8Array): Promise<CryptoKey> {
  let key = keys.get(secret);
  if (!key) {
    if (keys.size >= KEY_CACHE_MAX) keys.clear();
    key = crypto.subtle.importKey('raw', bytes as BufferSource, { name: 'HMAC', hash: 'SHA-1' }, false, ['sign']);
    keys.set(secret, key);
    key.catch(() => keys.delete(secret));
  }
  return key;
}

/** The six-digit code of a base32 secret at a Unix time in seconds; "------" when it cannot be made. */
export async function totpCode(secret: string, unixSeconds: number): Promise<string> {
  try {
    const bytes = base32Decode(secret);
    if (bytes.length === 0) return '------';
    const counter = Math.floor(unixSeconds / PERIOD);
    const msg = new Uint8Array(8);
    const view = new DataView(msg.buffer);
    view.setUint32(0, Math.floor(counter / 2 ** 32));
    view.setUint32(4, counter >>> 0);
    const mac = new Uint8Array(await crypto.subtle.sign('HMAC', await keyFor(cleanSecret(secret), bytes), msg));
    const offset = mac[mac.length - 1] & 0x0f;
    const bin = ((mac[offset] & 0x7f) << 24) | (mac[offset + 1] << 16) | (mac[offset + 2] << 8) | mac[offset + 3];
    return String(bin % 1_000_000).padStart(6, '0');
  } catch {
    return '------';
  }
}
