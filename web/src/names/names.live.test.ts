// The names layer against the real test relay and the fake chain behind the fake wallet.
import { afterAll, beforeAll, beforeEach, describe, expect, test } from 'vitest';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { Contract, Interface, JsonRpcProvider, Wallet } from 'ethers';
import { startTestRelay, type TestRelay } from '../relay/testing/liveRelay';
import { installWallet, startFakeChain, type FakeChain } from './testing/liveChain';
import {
  NO_WALLET_MINT_ERROR,
  QIV_REGISTRY_ABI,
  claimQivName,
  claimQivNameOnchain,
  listMyQivNames,
  readChainRecord,
  relayUnreachableText,
  resolveQivName,
  revokeQivName,
  revokeQivNameOnchain,
  transferQivName,
  transferQivNameOnchain,
  updateQivName,
  updateQivNameOnchain,
  verifyQivRecord,
} from '.';

let relay: TestRelay;
let chain: FakeChain;
let stats: { registryAddress: string; accounts: string[] };

async function signIn(wallet = Wallet.createRandom()) {
  const post = async (path: string, body: unknown) =>
    (await fetch(relay.httpUrl + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })).json();
  const { message } = await post('/api/wallet/challenge', { walletAddress: wallet.address });
  const { token } = await post('/api/wallet/verify', { walletAddress: wallet.address, message, signature: await wallet.signMessage(message) });
  return { token: token as string, address: wallet.address.toLowerCase() };
}

beforeAll(async () => {
  [relay, chain] = await Promise.all([startTestRelay(), startFakeChain()]);
  stats = await chain.control('stats');
});
afterAll(async () => {
  delete window.ethereum;
  await Promise.all([relay.stop(), chain.stop()]);
});

describe('relay registry', () => {
  beforeEach(() => relay.control('reset', {}));

  test('claim, resolve, list, update, transfer, revoke: records verify with the shared domain texts', async () => {
    const alice = await signIn();
    const bob = await signIn();
    const claimed = await claimQivName(relay.httpUrl, { token: alice.token, name: '@Alice-01', walletAddress: alice.address });
    expect(claimed.created).toBe(true);
    expect(claimed.record).toMatchObject({ name: 'alice-01.qiv', ownerWallet: alice.address, walletAddress: alice.address });
    verifyQivRecord(claimed.record);
    expect((await claimQivName(relay.httpUrl, { token: alice.token, name: 'alice-01.qiv', walletAddress: alice.address })).created).toBe(false);
    await expect(claimQivName(relay.httpUrl, { token: bob.token, name: 'alice-01', walletAddress: bob.address })).rejects.toThrow(
      /^\.qiv claim failed: alice-01\.qiv is already minted/,
    );

    const resolved = await resolveQivName(relay.httpUrl, 'ALICE-01.qiv');
    expect(resolved.source).toBe('relay');
    expect(await listMyQivNames(relay.httpUrl, alice.token)).toHaveLength(1);
    expect(await listMyQivNames(relay.httpUrl, bob.token)).toEqual([]);

    await expect(updateQivName(relay.httpUrl, { token: bob.token, name: 'alice-01', walletAddress: bob.address })).rejects.toThrow(
      '.qiv update failed: alice-01.qiv is owned by another wallet',
    );
    const updated = await updateQivName(relay.httpUrl, { token: alice.token, name: 'alice-01', walletAddress: bob.address });
    verifyQivRecord(updated.record);
    expect(updated.record.walletAddress).toBe(bob.address);
    const moved = await transferQivName(relay.httpUrl, { token: alice.token, name: 'alice-01', nextOwnerWalletAddress: bob.address });
    verifyQivRecord(moved.record);
    expect(moved.record.ownerWallet).toBe(bob.address);
    await expect(revokeQivName(relay.httpUrl, { token: alice.token, name: 'alice-01' })).rejects.toThrow('.qiv revoke failed: ');
    expect(await revokeQivName(relay.httpUrl, { token: bob.token, name: 'alice-01' })).toEqual({ revoked: true, name: 'alice-01.qiv' });
    await expect(resolveQivName(relay.httpUrl, 'alice-01')).rejects.toThrow('.qiv resolve failed: QIV_NAME_NOT_FOUND');
  });

  test('bad requests are refused with a plain text and store nothing', async () => {
    const alice = await signIn();
    const cases: Array<[string, unknown, RegExp]> = [
      ['not JSON', '{', /not JSON/],
      ['no token', { name: 'abc', walletAddress: alice.address }, /token is required/],
      ['unknown token', { token: 'x', name: 'abc', walletAddress: alice.address }, /invalid or expired token/],
      ['bad name', { token: alice.token, name: 'ab', walletAddress: alice.address }, /3-32 lowercase/],
      ['bad address', { token: alice.token, name: 'abc', walletAddress: '0x12' }, /Invalid wallet address/],
    ];
    for (const [why, body, text] of cases) {
      const res = await fetch(`${relay.httpUrl}/api/qiv/claim`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: typeof body === 'string' ? body : JSON.stringify(body),
      });
      expect([400, 401], why).toContain(res.status);
      expect(await res.text(), why).toMatch(text);
    }
    expect(await listMyQivNames(relay.httpUrl, alice.token)).toEqual([]);
  });
});

describe('an unreachable relay', () => {
  test('is named as such instead of the browser\'s "Failed to fetch"', async () => {
    // A port that was just free: nothing listens there.
    const server = createServer();
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address() as AddressInfo;
    await new Promise((resolve) => server.close(resolve));
    const base = `http://127.0.0.1:${port}`;
    const text = relayUnreachableText(`${base}/api/qiv/resolve/x.qiv`);
    expect(text).toBe(`Could not reach the relay at ${base}. Check that it is running and that Settings › Relay Server names it.`);
    await expect(resolveQivName(base, 'nobody.qiv')).rejects.toThrow(text);
    await expect(claimQivName(base, { token: 't', name: 'nobody', walletAddress: stats.accounts[0] })).rejects.toThrow(text);
  });
});

describe('on-chain writes through the injected wallet', () => {
  const configure = (over: Record<string, unknown> = {}) =>
    relay.control('qiv-config', { onchainEnabled: true, address: stats.registryAddress, chainId: 31337, mode: 'onchain', ...over });
  const contract = () => new Contract(stats.registryAddress, QIV_REGISTRY_ABI as unknown as string[], new JsonRpcProvider(chain.rpcUrl, 31337, { staticNetwork: true }));

  beforeEach(async () => {
    await Promise.all([relay.control('reset', {}), chain.control('reset', {})]);
    stats = await chain.control('stats');
  });

  test('claim mints with the claim calldata; the record reads back verified; update, transfer, revoke', async () => {
    const wallet = installWallet({ rpcUrl: chain.rpcUrl });
    await configure();
    const [me, other] = stats.accounts;
    const target = '0x2222222222222222222222222222222222222222';
    const claimed = await claimQivNameOnchain(relay.httpUrl, { name: 'Mint-Me', walletAddress: target });
    expect(claimed).toMatchObject({ name: 'mint-me.qiv', label: 'mint-me', registryAddress: stats.registryAddress, chainId: 31337 });
    expect(claimed.txHash).toMatch(/^0x[0-9a-f]{64}$/);

    const sent = await new JsonRpcProvider(chain.rpcUrl, 31337, { staticNetwork: true }).getTransaction(claimed.txHash);
    const call = new Interface(QIV_REGISTRY_ABI as unknown as string[]).parseTransaction({ data: sent!.data })!;
    expect(call.name).toBe('claim');
    expect([...call.args].map(String)).toEqual([
      'mint-me',
      '0x2222222222222222222222222222222222222222',
      `0x${claimed.contentHash}`,
      `0x${claimed.recordHash}`,
      'qiv-registry',
      '0',
    ]);
    expect(sent!.from.toLowerCase()).toBe(me);

    const read = await readChainRecord(contract(), 'mint-me.qiv');
    expect(read).toMatchObject({ ownerWallet: me, walletAddress: target, expiresAt: null, status: 'minted' });

    await updateQivNameOnchain(relay.httpUrl, { name: 'mint-me', walletAddress: me });
    expect((await readChainRecord(contract(), 'mint-me')).walletAddress).toBe(me);
    const moved = await transferQivNameOnchain(relay.httpUrl, { name: 'mint-me', nextOwnerWalletAddress: other.toUpperCase().replace('0X', '0x') });
    expect(moved.nextOwnerWalletAddress).toBe(other);
    expect((await readChainRecord(contract(), 'mint-me')).ownerWallet).toBe(other);
    // The name is no longer ours: the contract refuses, and says why.
    await expect(revokeQivNameOnchain(relay.httpUrl, { name: 'mint-me' })).rejects.toThrow(
      'The .qiv registry refused: This wallet does not own mint-me.qiv on chain; only its owner can change it.',
    );
    wallet.set({ account: 1 });
    await revokeQivNameOnchain(relay.httpUrl, { name: 'mint-me' });
    await expect(readChainRecord(contract(), 'mint-me')).rejects.toThrow('mint-me.qiv has not been minted yet.');
    await expect(revokeQivNameOnchain(relay.httpUrl, { name: 'mint-me' })).rejects.toThrow('The .qiv registry refused: mint-me.qiv is not registered on chain.');
    await claimQivNameOnchain(relay.httpUrl, { name: 'mint-me', walletAddress: target });
    wallet.set({ account: 0 });
    await expect(claimQivNameOnchain(relay.httpUrl, { name: 'mint-me', walletAddress: target })).rejects.toThrow(
      'The .qiv registry refused: mint-me.qiv is already taken on chain.',
    );
  });

  test('a transfer of an unminted or expired name is refused before anything is sent', async () => {
    const wallet = installWallet({ rpcUrl: chain.rpcUrl });
    await configure();
    const next = '0x3333333333333333333333333333333333333333';
    await expect(transferQivNameOnchain(relay.httpUrl, { name: 'ghost', nextOwnerWalletAddress: next })).rejects.toThrow(
      'ghost.qiv has not been minted yet.',
    );
    await chain.control('seed', { label: 'old-one', owner: stats.accounts[0], walletAddress: next, contentHash: `0x${'11'.repeat(32)}`, recordHash: `0x${'22'.repeat(32)}`, expiresAt: 1000 });
    await chain.control('seed', { label: 'draft', owner: stats.accounts[0], walletAddress: next, contentHash: `0x${'11'.repeat(32)}`, recordHash: `0x${'22'.repeat(32)}`, status: 0 });
    await expect(transferQivNameOnchain(relay.httpUrl, { name: 'old-one', nextOwnerWalletAddress: next })).rejects.toThrow('old-one.qiv has expired.');
    await expect(transferQivNameOnchain(relay.httpUrl, { name: 'draft', nextOwnerWalletAddress: next })).rejects.toThrow('draft.qiv has not been minted yet.');
    expect(wallet.requests).not.toContain('eth_sendTransaction');
  });

  test.each<[string, Record<string, unknown>, { none?: boolean; chainId?: number; refuse?: boolean }, string | RegExp]>([
    ['no registry', { onchainEnabled: false }, {}, 'No on-chain .qiv registry is configured on this relay.'],
    ['no wallet', {}, { none: true }, NO_WALLET_MINT_ERROR],
    ['wrong chain', { chainId: 5 }, {}, 'The wallet is on chain 31337; the .qiv registry is on chain 5. Switch networks and retry.'],
    ['wallet on another chain', {}, { chainId: 1 }, 'The wallet is on chain 1; the .qiv registry is on chain 31337.'],
    ['no code at the address', { address: '0x4444444444444444444444444444444444444444' }, {}, 'No .qiv registry contract at 0x4444444444444444444444444444444444444444 on chain 31337.'],
    ['refused by the user', {}, { refuse: true }, /rejected/],
  ])('a claim fails clearly before signing: %s', async (_why, config, walletOptions, text) => {
    const wallet = installWallet({ rpcUrl: chain.rpcUrl, ...walletOptions });
    await configure(config);
    await expect(claimQivNameOnchain(relay.httpUrl, { name: 'fresh', walletAddress: stats.accounts[0] })).rejects.toThrow(text);
    // A refusal comes from the wallet at signing time; every other case stops before asking it.
    if (!walletOptions.refuse) expect(wallet.requests).not.toContain('eth_sendTransaction');
    expect((await chain.control('stats')).names).toEqual([]);
  });
});
