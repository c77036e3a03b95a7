// How long "Send" on the wallet screen takes to reach the chain: from the click to the fake
// chain receiving eth_sendTransaction, against one bare request through the same fake wallet
// (eth_blockNumber) in the same run. Prints the medians and their ratio; times nothing else.
//   cd web && npm run build && node bench/walletSend.mjs [ROUNDS]
import { performance } from 'node:perf_hooks';
import { Wallet } from 'ethers';
import { methods, startChain } from '../../tools/fake-chain/src/chain.js';
import { openApp } from '../e2e/harness.mjs';
import { eventually, startTestRelay } from '../e2e/testRelay.mjs';
import { median } from './median.mjs';

const ROUNDS = Number(process.argv[2] ?? 20);
const WARMUP = 3;
const CHAIN_ID = 31337;

const [relay, chain] = await Promise.all([startTestRelay(), startChain({ chainId: CHAIN_ID })]);
let arrived = null;
const send = methods.eth_sendTransaction;
methods.eth_sendTransaction = (c, params) => {
  arrived?.(performance.now());
  return send(c, params);
};

const post = (path, body) =>
  fetch(relay.httpUrl + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());
const payee = Wallet.createRandom();
const { message } = await post('/api/wallet/challenge', { walletAddress: payee.address });
const { token } = await post('/api/wallet/verify', { walletAddress: payee.address, message, signature: await payee.signMessage(message) });
await post('/api/qiv/claim', { token, name: 'bench-payee', walletAddress: payee.address });
await relay.control('qiv-config', { chainId: CHAIN_ID });

const user = Wallet.createRandom();
const app = await openApp({
  shell: { load_wallet_key: { value: user.privateKey.slice(2) } },
  storage: {
    'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: 'Bench', walletAddress: user.address }, version: 0 }),
    'vesk-settings': JSON.stringify({ state: { relayServerUrl: relay.wsUrl }, version: 0 }),
  },
  allowOrigins: [relay.httpUrl],
  wallet: { rpcUrl: chain.rpcUrl },
});
const { page } = app;
try {
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByTestId('status-Wallet').click();
  await page.getByRole('textbox', { name: 'Recipient' }).fill('bench-payee.qiv');
  await page.getByRole('textbox', { name: 'Amount' }).fill('0.001');

  const bare = [];
  const sends = [];
  for (let round = 0; round < WARMUP + ROUNDS; round += 1) {
    let t0 = performance.now();
    await page.evaluate(() => window.ethereum.request({ method: 'eth_blockNumber' }));
    const bareMs = performance.now() - t0;

    const before = chain.chain.transfers.length;
    const reached = new Promise((resolve) => (arrived = resolve));
    t0 = performance.now();
    await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Send').click());
    const sendMs = (await reached) - t0;
    arrived = null;
    await eventually(() => chain.chain.transfers.length === before + 1, { interval: 5 });
    await page.getByRole('button', { name: 'Send', exact: true }).waitFor();
    await eventually(() => page.getByRole('button', { name: 'Send', exact: true }).isEnabled(), { interval: 5 });
    if (round >= WARMUP) {
      bare.push(bareMs);
      sends.push(sendMs);
    }
  }
  const b = median(bare);
  const s = median(sends);
  console.log(`rounds: ${ROUNDS}`);
  console.log(`fake wallet bare round trip (eth_blockNumber): median ${b.toFixed(2)} ms`);
  console.log(`Send click to eth_sendTransaction at the chain: median ${s.toFixed(2)} ms`);
  console.log(`ratio: ${(s / b).toFixed(1)}x`);
  if (app.errors.length) console.log('page errors:', app.errors);
} finally {
  await app.close();
  await Promise.all([relay.stop(), chain.close()]);
}
