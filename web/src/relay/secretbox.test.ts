import { describe, expect, it } from 'vitest';
import nacl from 'tweetnacl';
import { encodePlaintextEnvelope, isSecretboxEnvelope } from './envelope';
import { decodeSecretboxEnvelope, encodeSecretboxEnvelope, lookupSessionKey } from './secretbox';

const message = { messageId: 'm1', senderId: 's', chatId: 'c', content: 'sealed hello', timestamp: 5, replyTo: 'm0' };

describe('sealed envelopes', () => {
  it('open with their key only, and nothing else opens as sealed', () => {
    const key = nacl.randomBytes(32);
    const sealed = encodeSecretboxEnvelope(message, key);
    expect(isSecretboxEnvelope(sealed)).toBe(true);
    expect(atob(sealed.nonce)).toHaveLength(24);
    expect(decodeSecretboxEnvelope(sealed, key)).toMatchObject({ content: 'sealed hello', replyTo: 'm0' });
    expect(decodeSecretboxEnvelope(sealed, nacl.randomBytes(32))).toBeNull();
    expect(decodeSecretboxEnvelope({ ...sealed, ciphertext: 'not base64!' }, key)).toBeNull();
    expect(decodeSecretboxEnvelope(encodePlaintextEnvelope(message), key)).toBeNull();
  });

  it('the front end holds no chat keys', () => {
    expect(lookupSessionKey('any-chat')).toBeNull();
  });
});
