import { makeError } from 'ethers';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { errorText, rawErrorText } from './errorText';

afterEach(() => vi.restoreAllMocks());

describe('what a failure says to the user', () => {
  const mediaMissing = Object.assign(new Error('Invalid constraint'), { name: 'OverconstrainedError' });
  const IN_WORDS = true;
  it.each<[string, unknown, string, boolean?]>([
    ['a name nobody holds, behind the caller\'s prefix', new Error('.qiv resolve failed: QIV_NAME_NOT_FOUND: nobody-here.qiv'), 'No wallet holds the name nobody-here.qiv. Check the spelling, or ask the person for their wallet address.', IN_WORDS],
    ['a name nobody holds, without the name', new Error('Payment intent failed: QIV_NAME_NOT_FOUND'), 'No wallet holds that name. Check the spelling, or ask the person for their wallet address.', IN_WORDS],
    ['the chain down (the EVM library\'s own error)', makeError('could not coalesce error', 'UNKNOWN_ERROR', { error: { code: -32603 } }), 'The chain could not be reached, so nothing was sent. Check the wallet’s network connection and try again.', IN_WORDS],
    ['no microphone (WebKit)', mediaMissing, 'No microphone or camera was found. Connect one, then try again.', IN_WORDS],
    ['no microphone (Chromium)', new DOMException('Requested device not found', 'NotFoundError'), 'No microphone or camera was found. Connect one, then try again.', IN_WORDS],
    ['the EVM library\'s short form before its long message', makeError('user rejected action', 'ACTION_REJECTED', { action: 'sendTransaction', reason: 'rejected' }), 'user rejected action'],
    ['a sentence of ours passes as it is', new Error('Payment intent is stale.'), 'Payment intent is stale.'],
    ['a back end\'s plain rejection text', 'App is locked', 'App is locked'],
    ['an object with a message', { message: 'Relay not connected' }, 'Relay not connected'],
    ['nothing to say: the caller gives its own', {}, ''],
    ['no value at all', undefined, ''],
  ])('%s', (_why, error, expected, inWords = false) => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    expect(errorText(error)).toBe(expected);
    // What is said in words keeps its raw form in the diagnostics.
    expect(info.mock.calls).toEqual(inWords ? [['[vesk] failure shown in words:', rawErrorText(error)]] : []);
  });
});
