import { describe, expect, it } from 'vitest';
import { decodeEnvelopeBody, encodeEnvelopeBody, encodePlaintextEnvelope, isSecretboxEnvelope } from './envelope';

const b64 = (s: string) => btoa(String.fromCharCode(...new TextEncoder().encode(s)));

describe('envelope body codec', () => {
  it.each([
    ['content only', { content: 'hi' }, '{"content":"hi"}'],
    ['null replyTo left out', { content: 'hi', replyTo: null }, '{"content":"hi"}'],
    ['all keys in wire order', { reactions: { '👍': ['u1'] }, edited: false, forwardedFrom: 'f', replyTo: 'r', content: 'x' }, '{"content":"x","replyTo":"r","forwardedFrom":"f","edited":false,"reactions":{"👍":["u1"]}}'],
    ['blank reactions left out', { content: 'x', reactions: { '👍': ['  ', 3], '🔥': [] } }, '{"content":"x"}'],
  ])('writes %s', (_n, body, json) => {
    expect(encodeEnvelopeBody(body)).toBe(b64(json));
  });

  it('round-trips non-ASCII text', () => {
    expect(decodeEnvelopeBody(encodeEnvelopeBody({ content: 'héllo 🌍 мир' }))?.content).toBe('héllo 🌍 мир');
  });

  it.each([
    ['not base64', '***', null],
    ['not JSON', b64('nope'), null],
    ['an array', b64('[1]'), null],
    ['content not text', b64('{"content":5}'), null],
    ['edited as a flag, reactions normalised', b64('{"content":"a","edited":"yes","replyTo":7,"reactions":{"x":[" ","u"]}}'), { content: 'a', edited: true, reactions: { x: ['u'] } }],
    ['edited 0 is false', b64('{"content":"a","edited":0}'), { content: 'a', edited: false }],
    ['forgiving base64 without padding and with spaces', ' ' + b64('{"content":"ok"}').replace(/=+$/, '') + '\n', { content: 'ok', edited: false }],
  ])('reads %s', (_n, text, expected) => {
    expect(decodeEnvelopeBody(text)).toEqual(expected);
  });
});

describe('encodePlaintextEnvelope', () => {
  it('writes the plaintext form with keys in wire order', () => {
    const env = encodePlaintextEnvelope({ messageId: 'm', senderId: 's', chatId: 'c', content: 'yo', timestamp: 5, replyTo: 'r' });
    expect(Object.keys(env)).toEqual(['messageId', 'senderId', 'chatId', 'ciphertext', 'nonce', 'signature', 'timestamp']);
    expect(env.nonce).toBe('vesk-mobile-plaintext-v1');
    expect(env.signature).toBe('vesk-mobile-plaintext-v1');
    expect(decodeEnvelopeBody(env.ciphertext)).toEqual({ content: 'yo', replyTo: 'r', edited: false });
    expect(isSecretboxEnvelope(env)).toBe(false);
    expect(isSecretboxEnvelope({ signature: 'vesk-e2e-secretbox-v1' })).toBe(true);
  });
});
