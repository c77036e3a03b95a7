import { describe, expect, test, vi } from 'vitest';
import {
  QIV_LABEL_ERROR,
  QIV_SUFFIX_ERROR,
  canonicalJson,
  computeQivContentHash,
  computeQivRecordHash,
  getQivRegistryConfig,
  isValidQivName,
  isWalletAddress,
  normalizeQivName,
  normalizeWalletAddress,
  qivLabel,
  recordFromChain,
  registryAbi,
  registryHash,
  resolveQivName,
  shortenMiddle,
  verifyQivRecord,
  QIV_REGISTRY_ABI,
  type QivRecord,
} from '.';

const OWNER = '0x1111111111111111111111111111111111111111';
const TARGET = '0x2222222222222222222222222222222222222222';
// Computed outside this code base (Python hashlib, json.dumps with sorted keys).
const CONTENT = '2d18d51dbb2db0c26b0a2ed5efc519d0aff8d794175fd24e958e10640c5186b6';
const RECORD = '9eab5ea0fafedac9b626931395e4b0f4d0c37a752a872e031dc4dda8a6fa018e';

const record = (over: Partial<QivRecord> = {}): QivRecord => ({
  name: 'peer-01.qiv',
  label: 'peer-01',
  ownerWallet: OWNER,
  walletAddress: TARGET,
  publicKey: null,
  contentHash: CONTENT,
  recordHash: RECORD,
  resolver: 'vesk-relay',
  version: 1,
  status: 'active',
  mintedAt: 1,
  updatedAt: 2,
  expiresAt: null,
  ...over,
});

describe('name rules', () => {
  test.each([
    [' peer-01 ', 'peer-01.qiv'],
    ['@Peer-01 ', 'peer-01.qiv'],
    ['PEER-01.QIV', 'peer-01.qiv'],
    ['a--b', 'a--b.qiv'],
    ['abc', 'abc.qiv'],
    ['a'.repeat(32), `${'a'.repeat(32)}.qiv`],
  ])('%j normalises to %s', (input, name) => {
    expect(normalizeQivName(input)).toBe(name);
    expect(isValidQivName(input)).toBe(true);
  });

  test.each([
    ['peer.qiv.qiv', QIV_SUFFIX_ERROR],
    ['peer.eth', QIV_SUFFIX_ERROR],
    ['ab', QIV_LABEL_ERROR],
    ['-abc', QIV_LABEL_ERROR],
    ['abc-', QIV_LABEL_ERROR],
    ['a'.repeat(33), QIV_LABEL_ERROR],
    ['pe_er', QIV_LABEL_ERROR],
    ['', QIV_LABEL_ERROR],
  ])('%j fails with its rule', (input, text) => {
    expect(() => normalizeQivName(input)).toThrow(text);
    expect(isValidQivName(input)).toBe(false);
  });

  test('label, addresses and shortening', () => {
    expect(qivLabel('@Peer-01')).toBe('peer-01');
    expect(isWalletAddress(`  ${TARGET.toUpperCase().replace('0X', '0x')} `)).toBe(true);
    expect(isWalletAddress('0x123')).toBe(false);
    expect(normalizeWalletAddress(' 0xABCDEF0000000000000000000000000000000001 ')).toBe('0xabcdef0000000000000000000000000000000001');
    expect(() => normalizeWalletAddress('0xzz')).toThrow('Invalid wallet address.');
    expect(shortenMiddle('a'.repeat(18))).toBe('a'.repeat(18));
    expect(shortenMiddle(TARGET)).toBe('0x222222...222222');
  });
});

describe('record hashes', () => {
  test('known answers', () => {
    expect(registryHash('abc')).toBe('ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a');
    expect(canonicalJson({ b: [1, 'x', null, true], a: { d: 1, c: 2 } })).toBe('{"a":{"c":2,"d":1},"b":[1,"x",null,true]}');
    const fields = { name: 'Peer-01', ownerWallet: OWNER.toUpperCase().replace('0X', '0x'), walletAddress: TARGET };
    expect(computeQivContentHash(fields)).toBe(CONTENT);
    expect(computeQivRecordHash({ ...fields, contentHash: ` ${CONTENT.toUpperCase()} ` })).toBe(RECORD);
  });

  test('blank public key, missing resolver and version hash like their defaults', () => {
    const base = { name: 'peer-01.qiv', ownerWallet: OWNER, walletAddress: TARGET };
    expect(computeQivContentHash({ ...base, publicKey: '   ', resolver: ' ', version: null })).toBe(CONTENT);
    expect(computeQivContentHash({ ...base, resolver: 'qiv-registry' })).not.toBe(CONTENT);
    expect(() => computeQivContentHash({ ...base, walletAddress: 'nope' })).toThrow('Invalid wallet address.');
  });

  test('verification is blind to times and status, and to "0x" and case of stored hashes', () => {
    expect(() => verifyQivRecord(record({ mintedAt: 99, status: 'revoked', expiresAt: 5 }))).not.toThrow();
    expect(() => verifyQivRecord(record({ contentHash: `0x${CONTENT.toUpperCase()}`, recordHash: ` 0X${RECORD} ` }))).not.toThrow();
  });

  test.each([
    ['content hash is not hex', { contentHash: 'xyz' }, 'QIV record content hash is invalid.'],
    ['record hash too short', { recordHash: RECORD.slice(2) }, 'QIV record record hash is invalid.'],
    ['another target', { walletAddress: OWNER }, 'QIV record content hash mismatch.'],
    ['record hash of something else', { recordHash: CONTENT }, 'QIV record hash mismatch.'],
    ['bad name', { name: 'x.eth' }, QIV_SUFFIX_ERROR],
  ])('verification refuses: %s', (_why, over, text) => {
    expect(() => verifyQivRecord(record(over))).toThrow(text);
  });
});

describe('records from the contract', () => {
  const NOW = 1_700_000_000_000;
  const chainFields = () => {
    const fields = { name: 'peer-01.qiv', ownerWallet: OWNER, walletAddress: TARGET, resolver: 'qiv-registry' };
    const contentHash = computeQivContentHash(fields);
    return {
      owner: OWNER,
      walletAddress: TARGET,
      contentHash: `0x${contentHash}`,
      recordHash: `0x${computeQivRecordHash({ ...fields, contentHash })}`,
      resolver: 'qiv-registry',
      mintedAt: 1_600_000_000n,
      updatedAt: 0n,
      expiresAt: 0n,
      status: 1n,
    };
  };

  test('expiry 0 never expires; times become milliseconds', () => {
    const r = recordFromChain('peer-01.qiv', chainFields(), NOW);
    expect(r).toMatchObject({ status: 'minted', resolver: 'qiv-registry', expiresAt: null, mintedAt: 1_600_000_000_000, updatedAt: 0 });
    expect(r.contentHash).toMatch(/^[0-9a-f]{64}$/);
  });

  test('refused before hashes: status 0, expired', () => {
    const bad = { ...chainFields(), contentHash: '0x00' };
    expect(() => recordFromChain('peer-01.qiv', { ...bad, status: 0n }, NOW)).toThrow('peer-01.qiv has not been minted yet.');
    expect(() => recordFromChain('peer-01.qiv', { ...bad, expiresAt: BigInt(NOW / 1000) }, NOW)).toThrow('peer-01.qiv has expired.');
    expect(() => recordFromChain('peer-01.qiv', bad, NOW)).toThrow('QIV record content hash is invalid.');
  });

  test('a tuple whose hashes belong to another record is refused', () => {
    expect(() => recordFromChain('peer-01.qiv', { ...chainFields(), walletAddress: OWNER }, NOW)).toThrow('QIV record content hash mismatch.');
  });
});

describe('relay calls', () => {
  test('a 404 resolve fails with its body; a bad name fails before any request', async () => {
    const fetchMock = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('QIV_NAME_NOT_FOUND: ghost.qiv', { status: 404 }));
    await expect(resolveQivName('http://relay', 'Ghost')).rejects.toThrow('.qiv resolve failed: QIV_NAME_NOT_FOUND: ghost.qiv');
    expect(fetchMock.mock.calls[0][0]).toBe('http://relay/api/qiv/resolve/ghost.qiv');
    await expect(resolveQivName('http://relay', 'ab.qiv')).rejects.toThrow(QIV_LABEL_ERROR);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  test('a 2xx resolve without a record, and the source', async () => {
    const fetchMock = vi.spyOn(globalThis, 'fetch');
    fetchMock.mockResolvedValueOnce(Response.json({ source: 'onchain' }));
    await expect(resolveQivName('http://relay', 'peer-01')).rejects.toThrow('.qiv resolver returned no record.');
    fetchMock.mockResolvedValueOnce(Response.json({ record: record(), source: 'onchain' }));
    expect((await resolveQivName('http://relay', 'peer-01')).source).toBe('onchain');
    fetchMock.mockResolvedValueOnce(Response.json({ record: record(), source: 'elsewhere' }));
    expect((await resolveQivName('http://relay', 'peer-01')).source).toBe('relay');
  });

  test('registry config defaults, and the contract ABI with the config first and repeats dropped', async () => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(Response.json({ chainId: '5', abi: ['function x()', 7, QIV_REGISTRY_ABI[4]] }));
    const config = await getQivRegistryConfig('http://relay');
    expect(config).toEqual({ mode: 'relay', chainId: 1, address: null, rpcConfigured: false, onchainEnabled: false, abi: ['function x()', QIV_REGISTRY_ABI[4]] });
    expect(registryAbi(config)).toEqual(['function x()', QIV_REGISTRY_ABI[4], ...QIV_REGISTRY_ABI.slice(0, 4), ...QIV_REGISTRY_ABI.slice(5)]);
  });
});
