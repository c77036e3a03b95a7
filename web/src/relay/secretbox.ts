// The sealed envelope form: the plaintext form's base64 body inside a NaCl secret box.
// The front end holds no chat keys yet, so it only ever recognises this form.
import nacl from 'tweetnacl';
import {
  SECRETBOX_MARKER,
  base64ToBytes,
  bytesToBase64,
  decodeEnvelopeBody,
  encodeEnvelopeBody,
  isSecretboxEnvelope,
  type EnvelopeBody,
  type MessageEnvelope,
  type PlaintextMessage,
} from './envelope';

/** The chat's 32-byte session key; the front end keeps none. */
export function lookupSessionKey(_chatId: string): Uint8Array | null {
  return null;
}

export function encodeSecretboxEnvelope(m: PlaintextMessage, key: Uint8Array): MessageEnvelope {
  const nonce = nacl.randomBytes(nacl.secretbox.nonceLength);
  const inner = new TextEncoder().encode(encodeEnvelopeBody(m));
  return {
    messageId: m.messageId,
    senderId: m.senderId,
    chatId: m.chatId,
    ciphertext: bytesToBase64(nacl.secretbox(inner, nonce, key)),
    nonce: bytesToBase64(nonce),
    signature: SECRETBOX_MARKER,
    timestamp: m.timestamp,
  };
}

/** The sealed body, or null when the envelope is not sealed, the box does not open, or it holds no valid body. */
export function decodeSecretboxEnvelope(envelope: MessageEnvelope, key: Uint8Array): EnvelopeBody | null {
  if (!isSecretboxEnvelope(envelope)) return null;
  try {
    const opened = nacl.secretbox.open(base64ToBytes(envelope.ciphertext), base64ToBytes(envelope.nonce), key);
    return opened ? decodeEnvelopeBody(new TextDecoder().decode(opened)) : null;
  } catch {
    return null;
  }
}
