import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';
import { BrowserProvider, Contract, JsonRpcProvider, Wallet, verifyMessage } from 'ethers';
import { startChain, TEST_KEYS } from '../src/chain.js';
import { REGISTRY_ABI, registryInterface } from '../src/registry.js';
import { createFakeWallet } from '../src/wallet.js';

let running;
before(async () => {
  running = await startChain({ chainId: 1337 });
});
after(() => running.close());

const HASH = `0x${'ab'.repeat(32)}`;

test('the server prints its port as one JSON line', async () => {
  const child = spawn(process.execPath, [fileURLToPath(new URL('../server.js', import.meta.url)), '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const [chunk] = await once(child.stdout, 'data');
  assert.match(String(chunk), /^\{"port":\d+\}\n$/);
  child.kill('SIGTERM');
  await once(child, 'exit');
});

test('through the fake wallet: claim, resolve, custom errors decoded, owner-only writes', async () => {
  const { ethereum, control } = createFakeWallet({ rpcUrl: running.rpcUrl });
  const provider = new BrowserProvider(ethereum);
  const signer = await provider.getSigner();
  const registry = new Contract(running.chain.registryAddress, REGISTRY_ABI, signer);
  await assert.rejects(registry.resolve('nobody'), (e) => e.revert?.name === 'QivNameNotFound' && e.revert.args[0] === 'nobody');
  const receipt = await (await registry.claim('alice', signer.address, HASH, HASH, 'qiv-registry', 0)).wait();
  assert.equal(receipt.status, 1);
  const record = await registry.resolve('alice');
  assert.equal(record.owner, signer.address);
  assert.equal(record.status, 1n);
  // The wallet simulates first and refuses what would revert.
  // ethers decodes the revert itself on one road and leaves the bare data on another, depending
  // on which of its estimates answers first: the revert data is what the chain must get right.
  await assert.rejects(registry.claim('alice', signer.address, HASH, HASH, 'qiv-registry', 0), (e) => {
    if (/QivNameTaken\(alice\)/.test(String(e.message))) return true;
    const error = e.revert ?? (e.data ? registryInterface.parseError(e.data) : null);
    return error?.name === 'QivNameTaken' && error.args[0] === 'alice';
  });

  control.set({ account: 1 });
  const other = new Contract(running.chain.registryAddress, REGISTRY_ABI, await new BrowserProvider(ethereum).getSigner());
  await assert.rejects(other.revoke('alice'), (e) => registryInterface.parseError(e.data)?.name === 'QivNotOwner');

  control.set({ refuse: true });
  await assert.rejects(other.claim('bob', signer.address, HASH, HASH, 'qiv-registry', 0), (e) => e.code === 'ACTION_REJECTED');
});

test('signed raw transactions and personal_sign with the test keys', async () => {
  const provider = new JsonRpcProvider(running.rpcUrl, 1337, { staticNetwork: true });
  const key = new Wallet(TEST_KEYS[2], provider);
  const registry = new Contract(running.chain.registryAddress, REGISTRY_ABI, key);
  await (await registry.claim('raw-one', key.address, HASH, HASH, 'qiv-registry', 0)).wait();
  assert.equal((await registry.resolve('raw-one')).owner, key.address);

  const { ethereum } = createFakeWallet({ rpcUrl: running.rpcUrl });
  const [account] = await ethereum.request({ method: 'eth_requestAccounts' });
  const signature = await ethereum.request({ method: 'personal_sign', params: ['0x6869', account] });
  assert.equal(verifyMessage('hi', signature).toLowerCase(), account);
});

test('switches: a wallet reporting another chain, and no wallet at all', async () => {
  const { ethereum } = createFakeWallet({ rpcUrl: running.rpcUrl, chainId: 5 });
  assert.equal(await ethereum.request({ method: 'eth_chainId' }), '0x5');
  assert.equal(createFakeWallet({ rpcUrl: running.rpcUrl, none: true }).ethereum, null);
});

test('native transfers move value, are visible at once and listed; more than held is refused', async () => {
  const { ethereum } = createFakeWallet({ rpcUrl: running.rpcUrl, account: 1 });
  const provider = new BrowserProvider(ethereum);
  const signer = await provider.getSigner();
  const to = Wallet.createRandom().address;
  const before = running.chain.balances.get(signer.address.toLowerCase());
  const tx = await signer.sendTransaction({ to, value: 10n ** 16n });
  assert.equal((await provider.getTransaction(tx.hash)).value, 10n ** 16n);
  assert.equal(await provider.getBalance(to), 10n ** 16n);
  assert.equal(running.chain.balances.get(signer.address.toLowerCase()), before - 10n ** 16n);
  const stats = await (await fetch(`${running.rpcUrl}/__control/stats`)).json();
  assert.deepEqual(stats.transfers.at(-1), { hash: tx.hash, from: signer.address.toLowerCase(), to: to.toLowerCase(), value: '10000000000000000' });
  await assert.rejects(signer.sendTransaction({ to, value: 10n ** 24n }), /insufficient funds/);
  provider.destroy();
});
