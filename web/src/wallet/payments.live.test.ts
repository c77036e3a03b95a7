// Sending against the fake chain (chain 1) behind the fake injected wallet.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Wallet } from 'ethers';
import { installWallet, startFakeChain, type FakeChain } from '../names/testing/liveChain';
import { NO_BROWSER_WALLET_PAYMENT, sendNativePayment, type PaymentIntent } from './payments';

let chain: FakeChain;
beforeAll(async () => {
  chain = await startFakeChain(1);
});
afterAll(async () => {
  delete window.ethereum;
  await chain.stop();
});

function intentTo(address: string, change: Partial<PaymentIntent> = {}): PaymentIntent {
  const to = address.toLowerCase();
  return {
    token: 'native',
    createdAt: Date.now(),
    toWalletAddress: to,
    recipientInput: 'alice.qiv',
    resolvedName: 'alice.qiv',
    chainId: 1,
    amountWei: '10000000000000000',
    amount: '0.01',
    eip681: `ethereum:${to}@1?value=10000000000000000`,
    ...change,
  };
}

describe('sendNativePayment', () => {
  it('sends the intent\'s wei to its target on a wallet reporting "0x1", answering on the hash', async () => {
    installWallet({ rpcUrl: chain.rpcUrl });
    const to = Wallet.createRandom().address;
    const receipt = await sendNativePayment(intentTo(to));
    expect(receipt).toEqual({ txHash: expect.stringMatching(/^0x[0-9a-f]{64}$/), toWalletAddress: to.toLowerCase(), amountWei: '10000000000000000' });
    const { transfers } = await chain.control('stats');
    expect(transfers.at(-1)).toMatchObject({ hash: receipt.txHash, to: to.toLowerCase(), value: '10000000000000000' });
  });

  it('refuses a wallet on another chain before sending', async () => {
    const wallet = installWallet({ rpcUrl: chain.rpcUrl, chainId: 999 });
    await expect(sendNativePayment(intentTo(Wallet.createRandom().address))).rejects.toThrow(
      'Payment network mismatch: connected chain 999 does not match payment intent chain 1.',
    );
    expect(wallet.requests).not.toContain('eth_sendTransaction');
  });

  it('says so without an injected wallet', async () => {
    installWallet({ rpcUrl: chain.rpcUrl, none: true });
    await expect(sendNativePayment(intentTo(Wallet.createRandom().address))).rejects.toThrow(
      NO_BROWSER_WALLET_PAYMENT,
    );
  });

  it('refuses a stale intent before asking the wallet anything', async () => {
    const wallet = installWallet({ rpcUrl: chain.rpcUrl });
    await expect(sendNativePayment(intentTo(Wallet.createRandom().address, { createdAt: Date.now() - 301_000 }))).rejects.toThrow(
      'Payment intent is stale.',
    );
    expect(wallet.requests).toEqual([]);
  });

  it("passes on the wallet's refusal (4001) and moves nothing", async () => {
    installWallet({ rpcUrl: chain.rpcUrl, refuse: true });
    const to = Wallet.createRandom().address;
    await expect(sendNativePayment(intentTo(to))).rejects.toMatchObject({ code: 'ACTION_REJECTED' });
    const { transfers } = await chain.control('stats');
    expect(transfers.some((t: { to: string }) => t.to === to.toLowerCase())).toBe(false);
  });
});
