import { describe, expect, it } from 'vitest';
import { readCallSignal, readDelete, readEnvelope, readReceipt, readRelayRecord, readSyncAnswer, readVerify } from './frames';

const envelope = { messageId: 'm1', senderId: '0xabc', chatId: 'c1', ciphertext: 'Y2lwaGVy', nonce: '', signature: 'vesk-mobile-plaintext-v1', timestamp: 5 };

describe('relay frame readers', () => {
  it.each([
    ['a whole frame', { chatId: 'c1', envelope, senderDeviceId: 'd1' }, { chatId: 'c1', envelope, senderDeviceId: 'd1' }],
    ['the envelope without its chat id takes the frame\'s', { chatId: 'c1', envelope: { ...envelope, chatId: undefined } }, { chatId: 'c1', envelope, senderDeviceId: null }],
    ['missing nonce and signature as empty', { chatId: 'c1', envelope: { ...envelope, nonce: undefined, signature: undefined } }, { chatId: 'c1', envelope: { ...envelope, nonce: '', signature: '' }, senderDeviceId: null }],
    ['a device id that is not text is dropped', { chatId: 'c1', envelope, senderDeviceId: 7 }, { chatId: 'c1', envelope, senderDeviceId: null }],
    ['no envelope', { chatId: 'c1' }, null],
    ['a timestamp in text', { chatId: 'c1', envelope: { ...envelope, timestamp: '5' } }, null],
    ['a timestamp that is not finite', { chatId: 'c1', envelope: { ...envelope, timestamp: Number.NaN } }, null],
    ['ciphertext as an object', { chatId: 'c1', envelope: { ...envelope, ciphertext: { html: '<b>' } } }, null],
    ['a blank message id', { chatId: 'c1', envelope: { ...envelope, messageId: ' ' } }, null],
    ['no chat id anywhere', { envelope: { ...envelope, chatId: undefined } }, null],
    ['an array', [envelope], null],
  ])('relay record: %s', (_name, input, expected) => {
    expect(readRelayRecord(input)).toEqual(expected);
  });

  it.each([
    ['receipt', () => readReceipt({ chatId: 'c', messageId: 'm', status: 'read' }), { chatId: 'c', messageId: 'm', status: 'read' }],
    ['receipt without status', () => readReceipt({ chatId: 'c', messageId: 'm' }), null],
    ['delete', () => readDelete({ chatId: 'c', messageId: 'm', extra: 1 }), { chatId: 'c', messageId: 'm' }],
    ['delete with a numeric id', () => readDelete({ chatId: 'c', messageId: 3 }), null],
    ['call signal', () => readCallSignal({ chatId: 'c', signal: { kind: 'ring' } }), { chatId: 'c', signal: { kind: 'ring' } }],
    ['call signal without one', () => readCallSignal({ chatId: 'c' }), null],
    ['verify with expiry', () => readVerify({ token: 't', expiresInMs: 10 }), { token: 't', expiresInMs: 10 }],
    ['verify with a bad expiry', () => readVerify({ token: 't', expiresInMs: -1 }), { token: 't' }],
    ['verify without token', () => readVerify({ ok: true }), null],
    ['an envelope in text', () => readEnvelope(JSON.stringify(envelope)), null],
  ])('%s', (_name, read, expected) => {
    expect(read()).toEqual(expected);
  });

  it.each([
    ['lists and a cursor', { records: [1], receipts: [], tombstones: [2], cursor: 3 }, { records: [1], receipts: [], tombstones: [2], cursor: 3 }],
    ['missing lists as empty, a cursor in text as none', { cursor: '12' }, { records: [], receipts: [], tombstones: [], cursor: null }],
    ['a list that is not one', { records: {} }, null],
    ['no object', null, null],
  ])('sync answer: %s', (_name, input, expected) => {
    expect(readSyncAnswer(input)).toEqual(expected);
  });
});
