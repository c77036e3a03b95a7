import { afterEach, describe, expect, it, vi } from 'vitest';
import { getAddress } from 'ethers';
import {
  buildEip681Uri,
  createPaymentIntent,
  parseNativeAmount,
  parsePaymentRecipient,
  readChainId,
  verifyPaymentIntent,
  type PaymentIntent,
  type VerifyOptions,
} from './payments';

const NOW = 1_760_000_000_000;
const TARGET = '0x52908400098527886e0f7030069857d2e4169ee7';
const WEI = '10000000000000000';

function intent(change: Partial<Record<keyof PaymentIntent, unknown>> = {}): PaymentIntent {
  return {
    token: 'native',
    createdAt: NOW,
    toWalletAddress: TARGET,
    recipientInput: 'alice.qiv',
    resolvedName: 'alice.qiv',
    chainId: 1,
    amountWei: WEI,
    amount: '0.01',
    eip681: `ethereum:${TARGET}@1?value=${WEI}`,
    ...change,
  } as PaymentIntent;
}
const walletIntent = (change: Partial<Record<keyof PaymentIntent, unknown>> = {}) =>
  intent({ recipientInput: TARGET, resolvedName: null, ...change });

describe('parseNativeAmount', () => {
  it.each([
    ['0.01', '10000000000000000'],
    ['1.5', '1500000000000000000'],
    ['2', '2000000000000000000'],
    ['0.000000000000000001', '1'],
  ])('%s native is %s wei', (typed, wei) => expect(parseNativeAmount(typed)).toBe(wei));

  const FORM = 'Payment intent amount must be a native-token decimal with up to 18 places.';
  const ZERO = 'Payment intent amount must be greater than zero.';
  it.each([
    ['0', ZERO],
    ['0.0', ZERO],
    ['00.1', FORM],
    ['1.', FORM],
    ['.5', FORM],
    ['0.0000000000000000001', FORM], // 19 fraction digits
    [' 1', FORM],
    [1, FORM],
  ])('refuses %j', (typed, text) => expect(() => parseNativeAmount(typed)).toThrow(text));
});

describe('buildEip681Uri and parsePaymentRecipient', () => {
  it('writes the lower-case target, the chain and the wei', () => {
    expect(buildEip681Uri({ toWalletAddress: getAddress(TARGET), chainId: 999, amountWei: '5' })).toBe(`ethereum:${TARGET}@999?value=5`);
    expect(() => buildEip681Uri({ toWalletAddress: TARGET, chainId: 0, amountWei: '5' })).toThrow('Payment intent chain id is invalid.');
    expect(() => buildEip681Uri({ toWalletAddress: TARGET, chainId: 1, amountWei: '05' })).toThrow('Payment intent amount must be positive wei.');
  });

  it('tells an address from a name', () => {
    expect(parsePaymentRecipient(getAddress(TARGET))).toEqual({ kind: 'wallet', value: TARGET });
    expect(parsePaymentRecipient(' @Alice ')).toEqual({ kind: 'qiv', value: 'alice.qiv' });
    expect(() => parsePaymentRecipient('  ')).toThrow('Payment intent recipient is invalid.');
    expect(() => parsePaymentRecipient(null)).toThrow('Payment intent recipient is invalid.');
    expect(() => parsePaymentRecipient('bob.eth')).toThrow('QIV names must use the .qiv suffix.');
  });

  // One digit's case flipped in the checksummed form: the checksum no longer matches.
  const flipped = (() => {
    const c = getAddress(TARGET);
    const at = [...c].findIndex((ch, i) => i > 1 && /[a-f]/i.test(ch));
    const ch = c[at];
    return c.slice(0, at) + (ch === ch.toLowerCase() ? ch.toUpperCase() : ch.toLowerCase()) + c.slice(at + 1);
  })();
  it.each([
    ['checksummed', getAddress(TARGET), { kind: 'wallet', value: TARGET }],
    ['all lower-case', TARGET, { kind: 'wallet', value: TARGET }],
    ['all upper-case after 0x', `0x${TARGET.slice(2).toUpperCase()}`, { kind: 'wallet', value: TARGET }],
    ['mixed case with a wrong checksum', flipped, 'Address checksum does not match: check for a typo'],
    ['too short to be an address', '0x123', 'Not a wallet address: 0x followed by 40 hexadecimal digits.'],
    ['40 digits that are not hexadecimal', `0x${'g'.repeat(40)}`, 'Not a wallet address: 0x followed by 40 hexadecimal digits.'],
    ['one digit too many', `${TARGET}0`, 'Not a wallet address: 0x followed by 40 hexadecimal digits.'],
    ['a name that starts with 0x, written as a name', '0x123.qiv', { kind: 'qiv', value: '0x123.qiv' }],
  ])('recipient %s', (_why, text, expected) => {
    if (typeof expected === 'string') expect(() => parsePaymentRecipient(text)).toThrow(expected);
    else expect(parsePaymentRecipient(text)).toEqual(expected);
  });
});

describe('verifyPaymentIntent', () => {
  const aged: VerifyOptions = { maxAgeMs: 300_000, nowMs: NOW };
  const cases: Array<[string, PaymentIntent, VerifyOptions, string | null]> = [
    ['a name intent as issued', intent(), aged, null],
    ['a wallet intent as issued', walletIntent(), aged, null],
    ['another token', intent({ token: 'usdc' }), aged, 'Unsupported payment intent token.'],
    ['createdAt 0', intent({ createdAt: 0 }), aged, 'Payment intent timestamp is invalid.'],
    ['createdAt 2^53', intent({ createdAt: 2 ** 53 }), {}, 'Payment intent timestamp is invalid.'],
    ['created 4 minutes ahead', intent({ createdAt: NOW + 240_000 }), aged, 'Payment intent timestamp is in the future.'],
    ['created 1 minute ahead', intent({ createdAt: NOW + 60_000 }), aged, null],
    ['301 s old', intent({ createdAt: NOW - 301_000 }), aged, 'Payment intent is stale.'],
    ['301 s old without a max age', intent({ createdAt: NOW - 301_000 }), {}, null],
    ['a bad verification time', intent(), { maxAgeMs: 1, nowMs: 0 }, 'Payment intent verification time is invalid.'],
    ['a bad max age', intent(), { maxAgeMs: 0.5, nowMs: NOW }, 'Payment intent max age is invalid.'],
    ['a negative skew', intent(), { ...aged, maxClockSkewMs: -1 }, 'Payment intent clock skew is invalid.'],
    ['a target that is no address', intent({ toWalletAddress: 'alice.qiv' }), aged, 'Payment intent recipient is not a wallet address.'],
    ['a wallet recipient paying elsewhere', walletIntent({ recipientInput: '0x' + '1'.repeat(40) }), aged, 'Payment intent direct-wallet recipient does not match target wallet.'],
    ['a wallet recipient with a name', walletIntent({ resolvedName: 'alice.qiv' }), aged, 'Payment intent direct-wallet recipient must not include a resolved .qiv name.'],
    ['a wallet recipient without the resolvedName key', (() => { const w = walletIntent(); delete (w as Partial<PaymentIntent>).resolvedName; return w; })(), aged, 'Payment intent direct-wallet recipient must not include a resolved .qiv name.'],
    ['a name that differs', intent({ resolvedName: 'mallory.qiv' }), aged, 'Payment intent resolved name does not match recipient.'],
    ['a name recipient with a null name', intent({ resolvedName: null }), aged, 'Payment intent resolved name does not match recipient.'],
    ['another requested recipient', intent(), { expectedRecipient: 'bob.qiv' }, 'Payment intent recipient does not match requested recipient.'],
    ['an upper-case requested address', walletIntent(), { expectedRecipient: '0x' + TARGET.slice(2).toUpperCase() }, null],
    ['chain 0', intent({ chainId: 0 }), {}, 'Payment intent chain id is invalid.'],
    ['an expected chain that is no chain', intent(), { expectedChainId: 0 }, 'Expected payment intent chain id is invalid.'],
    ['another expected chain', intent(), { expectedChainId: 999 }, 'Payment intent chain id 1 does not match requested chain id 999.'],
    ['wei with a leading zero', intent({ amountWei: '0' + WEI }), {}, 'Payment intent amount must be positive wei.'],
    ['an amount that is not the wei', intent({ amount: '0.02' }), {}, 'Payment intent amount does not match wei amount.'],
    ['an amount that is no decimal', intent({ amount: '1e-2' }), {}, 'Payment intent amount must be a native-token decimal with up to 18 places.'],
    ['a checksummed eip681', intent({ eip681: `ethereum:${getAddress(TARGET)}@1?value=${WEI}` }), {}, 'Payment intent EIP-681 URI does not match recipient, chain id, and amount.'],
    ['not an object', null as unknown as PaymentIntent, {}, 'Unsupported payment intent token.'],
  ];
  it.each(cases)('%s', (_name, given, options, text) => {
    if (text === null) {
      expect(verifyPaymentIntent(given, options)).toEqual({ toWalletAddress: TARGET, amountWei: 10n ** 16n, chainId: 1 });
    } else {
      expect(() => verifyPaymentIntent(given, options)).toThrow(text);
    }
  });
});

describe('createPaymentIntent', () => {
  afterEach(() => vi.unstubAllGlobals());
  function relayAnswers(status: number, body: unknown) {
    const fetchMock = vi.fn(async () => new Response(typeof body === 'string' ? body : JSON.stringify(body), { status }));
    vi.stubGlobal('fetch', fetchMock);
    return fetchMock;
  }
  const request = { recipient: 'alice.qiv', amount: '0.01', chainId: 1 };

  it('posts the request as typed and answers the checked intent', async () => {
    const issued = intent({ createdAt: Date.now() });
    const fetchMock = relayAnswers(200, { intent: issued });
    await expect(createPaymentIntent('http://127.0.0.1:9', { ...request, recipient: '@Alice' })).resolves.toEqual(issued);
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('http://127.0.0.1:9/api/qiv/payment-intent');
    expect(init.method).toBe('POST');
    expect(new Headers(init.headers).get('Content-Type')).toBe('application/json');
    expect(JSON.parse(String(init.body))).toEqual({ recipient: '@Alice', amount: '0.01', chainId: 1 });
  });

  it.each([
    ['a refusal', 404, 'QIV_NAME_NOT_FOUND', 'Payment intent failed: QIV_NAME_NOT_FOUND'],
    ['no intent', 200, { ok: true }, 'Payment intent response missing intent.'],
    ['an answer that is not JSON', 200, 'hello', 'Payment intent response missing intent.'],
    ['an intent 4 minutes ahead', 200, { intent: intent({ createdAt: Date.now() + 240_000 }) }, 'Payment intent timestamp is in the future.'],
    ['an intent 301 s old', 200, { intent: intent({ createdAt: Date.now() - 301_000 }) }, 'Payment intent is stale.'],
    ['an intent on another chain', 200, { intent: intent({ createdAt: Date.now(), chainId: 5, eip681: `ethereum:${TARGET}@5?value=${WEI}` }) }, 'Payment intent chain id 5 does not match requested chain id 1.'],
    [
      'an intent for more than typed',
      200,
      { intent: intent({ createdAt: Date.now(), amount: '1', amountWei: '1000000000000000000', eip681: `ethereum:${TARGET}@1?value=1000000000000000000` }) },
      'Payment intent amount does not match requested amount.',
    ],
  ])('refuses %s', async (_name, status, body, text) => {
    relayAnswers(status, body);
    await expect(createPaymentIntent('http://127.0.0.1:9', request)).rejects.toThrow(text);
  });

  it('refuses a mistyped address before asking the relay', async () => {
    const fetchMock = relayAnswers(200, {});
    await expect(createPaymentIntent('http://127.0.0.1:9', { ...request, recipient: '0x123' })).rejects.toThrow('Not a wallet address');
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe('readChainId', () => {
  it.each([
    ['0x1', 1],
    [' 0x1 ', 1],
    ['1', 1],
    [1, 1],
    [1n, 1],
    ['0x1fffffffffffff', Number.MAX_SAFE_INTEGER],
    ['0x20000000000000', null],
    [0, null],
    ['0x0', null],
    ['', null],
    ['mainnet', null],
    ['-1', null],
    [1.5, null],
    [null, null],
  ])('%s -> %s', (given, expected) => expect(readChainId(given)).toBe(expected));
});
