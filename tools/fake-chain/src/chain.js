// An in-memory EVM chain with just enough JSON-RPC for ethers' providers and signers: one block
// per transaction, mined at once, the .qiv registry at a fixed address, and test keys that sign
// what eth_sendTransaction is asked to send.
import http from 'node:http';
import { Transaction, Wallet, getAddress, getBytes, getCreateAddress, isHexString, keccak256, toBeHex, toUtf8Bytes } from 'ethers';
import { REGISTRY_CODE, Revert, callRegistry, createRegistry, seedRecord } from './registry.js';

export const CHAIN_HOST = '127.0.0.1';
export const DEFAULT_CHAIN_ID = 31337;

// Fixed test keys (never funded anywhere real): the first is the fake wallet's default account.
export const TEST_KEYS = [
  '0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d',
  '0x5de4111afa1a4b94908f83103eb1f1706367c2e68ca870fc3fb9a804cdab365a',
  '0x7c852118294e51e653712a81e05800f419141751be58f605c371e15141b007a6',
];

const GWEI = 1_000_000_000n;
// What each test account holds at the start; every other address starts empty. Gas is free.
export const START_BALANCE = 10n ** 21n;
const ZERO_HASH = '0x' + '00'.repeat(32);
const EMPTY_BLOOM = '0x' + '00'.repeat(256);

class RpcError extends Error {
  constructor(code, message, data) {
    super(message);
    this.code = code;
    this.data = data;
  }
}

const q = (n) => toBeHex(BigInt(n)); // JSON-RPC quantities

export function createChain({ chainId = DEFAULT_CHAIN_ID, keys = TEST_KEYS, now = () => Math.floor(Date.now() / 1000) } = {}) {
  const wallets = keys.map((k) => new Wallet(k));
  const deployer = wallets[0].address;
  const chain = {
    chainId,
    now,
    wallets,
    registry: createRegistry(),
    registryAddress: getCreateAddress({ from: deployer, nonce: 0 }),
    code: new Map(),
    blocks: [],
    txs: new Map(), // hash -> { tx, blockNumber, index }
    receipts: new Map(),
    nonces: new Map(),
    balances: new Map(wallets.map((w) => [w.address.toLowerCase(), START_BALANCE])), // address -> wei
    transfers: [], // native-token transfers mined, in order: { hash, from, to, value }
    requests: [], // every method called, in order (tests read it through /__control/stats)
  };
  chain.code.set(chain.registryAddress.toLowerCase(), REGISTRY_CODE);
  chain.nonces.set(deployer.toLowerCase(), 1);
  mineBlock(chain, []);
  return chain;
}

function mineBlock(chain, hashes) {
  const number = chain.blocks.length;
  const parentHash = number === 0 ? ZERO_HASH : chain.blocks[number - 1].hash;
  const timestamp = chain.now();
  const hash = keccak256(toUtf8Bytes(`block:${number}:${parentHash}:${hashes.join(',')}:${timestamp}`));
  const block = { number, hash, parentHash, timestamp, transactions: hashes };
  chain.blocks.push(block);
  return block;
}

function blockJson(chain, block, full) {
  return {
    number: q(block.number),
    hash: block.hash,
    parentHash: block.parentHash,
    nonce: '0x0000000000000000',
    sha3Uncles: ZERO_HASH,
    logsBloom: EMPTY_BLOOM,
    transactionsRoot: ZERO_HASH,
    stateRoot: ZERO_HASH,
    receiptsRoot: ZERO_HASH,
    miner: '0x0000000000000000000000000000000000000000',
    difficulty: '0x0',
    totalDifficulty: '0x0',
    extraData: '0x',
    size: '0x3e8',
    gasLimit: q(30_000_000),
    gasUsed: q(21_000 * block.transactions.length),
    timestamp: q(block.timestamp),
    baseFeePerGas: q(GWEI),
    transactions: full ? block.transactions.map((h) => txJson(chain, h)) : block.transactions,
    uncles: [],
  };
}

function txJson(chain, hash) {
  const entry = chain.txs.get(hash);
  if (!entry) return null;
  const { tx, blockNumber, index } = entry;
  return {
    hash,
    type: q(tx.type ?? 2),
    chainId: q(tx.chainId),
    nonce: q(tx.nonce),
    blockHash: chain.blocks[blockNumber].hash,
    blockNumber: q(blockNumber),
    transactionIndex: q(index),
    from: tx.from,
    to: tx.to,
    value: q(tx.value),
    gas: q(tx.gasLimit),
    gasPrice: q(tx.maxFeePerGas ?? tx.gasPrice ?? GWEI),
    maxFeePerGas: q(tx.maxFeePerGas ?? GWEI),
    maxPriorityFeePerGas: q(tx.maxPriorityFeePerGas ?? GWEI),
    input: tx.data,
    accessList: [],
    v: q(tx.signature.yParity),
    yParity: q(tx.signature.yParity),
    r: tx.signature.r,
    s: tx.signature.s,
  };
}

function blockByTag(chain, tag) {
  if (tag === 'latest' || tag === 'pending' || tag === 'safe' || tag === 'finalized' || tag === undefined) return chain.blocks.at(-1);
  if (tag === 'earliest') return chain.blocks[0];
  return chain.blocks[Number(BigInt(tag))] ?? null;
}

/** A call against the chain's contracts; `commit` false leaves every state as it was. */
function runCall(chain, { from, to, data }, commit) {
  if (!to) throw new RpcError(-32000, 'contract creation is not supported');
  if (getAddress(to) !== chain.registryAddress) return '0x'; // no code: a call does nothing
  return callRegistry(chain.registry, { from, data: data ?? '0x', now: chain.now(), commit });
}

function callOrRevert(chain, call) {
  try {
    return runCall(chain, call, false);
  } catch (error) {
    if (error instanceof Revert) throw new RpcError(3, `execution reverted: ${error.message}`, error.data);
    throw error;
  }
}

function walletFor(chain, address) {
  const wallet = chain.wallets.find((w) => w.address.toLowerCase() === String(address).toLowerCase());
  if (!wallet) throw new RpcError(-32000, `unknown account ${address}`);
  return wallet;
}

function nextNonce(chain, address) {
  const key = address.toLowerCase();
  const nonce = chain.nonces.get(key) ?? 0;
  chain.nonces.set(key, nonce + 1);
  return nonce;
}

const balanceOf = (chain, address) => chain.balances.get(String(address).toLowerCase()) ?? 0n;

function requireFunds(chain, from, value) {
  if (balanceOf(chain, from) < value) throw new RpcError(-32000, `insufficient funds for transfer from ${from}`);
}

function moveValue(chain, hash, from, to, value) {
  const [a, b] = [from.toLowerCase(), to.toLowerCase()];
  chain.balances.set(a, balanceOf(chain, a) - value);
  chain.balances.set(b, balanceOf(chain, b) + value);
  chain.transfers.push({ hash, from: a, to: b, value: value.toString() });
}

/** Executes a signed transaction in a block of its own; a revert gives a receipt with status 0. */
function include(chain, tx) {
  let status = 1;
  if (tx.to && getAddress(tx.to) === chain.registryAddress) {
    try {
      runCall(chain, { from: tx.from, to: tx.to, data: tx.data }, true);
    } catch (error) {
      if (!(error instanceof Revert)) throw error;
      status = 0;
    }
  }
  const hash = tx.hash;
  if (status === 1 && tx.value > 0n && tx.to) moveValue(chain, hash, tx.from, tx.to, tx.value);
  const block = mineBlock(chain, [hash]);
  chain.txs.set(hash, { tx, blockNumber: block.number, index: 0 });
  chain.receipts.set(hash, {
    transactionHash: hash,
    transactionIndex: '0x0',
    blockHash: block.hash,
    blockNumber: q(block.number),
    from: tx.from,
    to: tx.to,
    contractAddress: null,
    cumulativeGasUsed: q(21_000),
    gasUsed: q(21_000),
    effectiveGasPrice: q(GWEI),
    logs: [],
    logsBloom: EMPTY_BLOOM,
    type: q(tx.type ?? 2),
    status: q(status),
  });
  return hash;
}

async function sendTransaction(chain, request) {
  const wallet = walletFor(chain, request.from);
  // The wallet simulates before it signs, as real wallets do: a call that would revert is
  // refused with its revert data instead of being mined.
  callOrRevert(chain, request);
  requireFunds(chain, wallet.address, BigInt(request.value ?? 0));
  const nonce = nextNonce(chain, wallet.address);
  const signed = await wallet.signTransaction({
    type: 2,
    chainId: chain.chainId,
    nonce,
    to: request.to ? getAddress(request.to) : null,
    data: request.data ?? request.input ?? '0x',
    value: BigInt(request.value ?? 0),
    gasLimit: BigInt(request.gas ?? request.gasLimit ?? 300_000),
    maxFeePerGas: BigInt(request.maxFeePerGas ?? 2n * GWEI),
    maxPriorityFeePerGas: BigInt(request.maxPriorityFeePerGas ?? GWEI),
  });
  return include(chain, Transaction.from(signed));
}

function sendRawTransaction(chain, raw) {
  const tx = Transaction.from(raw);
  if (tx.chainId !== BigInt(chain.chainId)) throw new RpcError(-32000, `wrong chain id ${tx.chainId}`);
  const expected = chain.nonces.get(tx.from.toLowerCase()) ?? 0;
  if (tx.nonce !== expected) throw new RpcError(-32000, `nonce ${tx.nonce} is not ${expected}`);
  requireFunds(chain, tx.from, tx.value);
  chain.nonces.set(tx.from.toLowerCase(), expected + 1);
  return include(chain, tx);
}

export const methods = {
  eth_chainId: (chain) => q(chain.chainId),
  net_version: (chain) => String(chain.chainId),
  web3_clientVersion: () => 'vesk-fake-chain/0.1.0',
  eth_blockNumber: (chain) => q(chain.blocks.length - 1),
  eth_getBlockByNumber: (chain, [tag, full]) => {
    const block = blockByTag(chain, tag);
    return block ? blockJson(chain, block, !!full) : null;
  },
  eth_getBlockByHash: (chain, [hash, full]) => {
    const block = chain.blocks.find((b) => b.hash === hash);
    return block ? blockJson(chain, block, !!full) : null;
  },
  eth_gasPrice: () => q(GWEI),
  eth_maxPriorityFeePerGas: () => q(GWEI),
  eth_getBalance: (chain, [address]) => q(balanceOf(chain, address)),
  eth_getCode: (chain, [address]) => chain.code.get(String(address).toLowerCase()) ?? '0x',
  eth_getTransactionCount: (chain, [address]) => q(chain.nonces.get(String(address).toLowerCase()) ?? 0),
  eth_accounts: (chain) => chain.wallets.map((w) => w.address.toLowerCase()),
  eth_requestAccounts: (chain) => chain.wallets.map((w) => w.address.toLowerCase()),
  eth_call: (chain, [call]) => callOrRevert(chain, call),
  eth_estimateGas: (chain, [call]) => {
    callOrRevert(chain, call);
    return q(120_000);
  },
  eth_sendTransaction: (chain, [request]) => sendTransaction(chain, request),
  eth_sendRawTransaction: (chain, [raw]) => sendRawTransaction(chain, raw),
  eth_getTransactionByHash: (chain, [hash]) => txJson(chain, hash),
  eth_getTransactionReceipt: (chain, [hash]) => chain.receipts.get(hash) ?? null,
  eth_getLogs: () => [],
  personal_sign: (chain, [message, address]) => {
    const wallet = walletFor(chain, address);
    return wallet.signMessage(isHexString(message) ? getBytes(message) : String(message));
  },
};

async function answer(chain, request) {
  const id = request?.id ?? null;
  const method = request?.method;
  chain.requests.push(method);
  if (typeof method !== 'string' || !Object.hasOwn(methods, method)) {
    return { jsonrpc: '2.0', id, error: { code: -32601, message: `method ${method} is not supported` } };
  }
  try {
    const result = await methods[method](chain, Array.isArray(request.params) ? request.params : []);
    return { jsonrpc: '2.0', id, result };
  } catch (error) {
    if (error instanceof RpcError) {
      return { jsonrpc: '2.0', id, error: { code: error.code, message: error.message, ...(error.data ? { data: error.data } : {}) } };
    }
    return { jsonrpc: '2.0', id, error: { code: -32603, message: String(error?.message ?? error) } };
  }
}

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

function send(res, status, value) {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(value));
}

// Test switches beside the JSON-RPC endpoint.
const control = {
  'chain-id': (chain, body) => {
    chain.chainId = Number(body.chainId);
    return { chainId: chain.chainId };
  },
  seed: (chain, body) => {
    seedRecord(chain.registry, body.label, body);
    return { ok: true };
  },
  'drop-code': (chain) => {
    chain.code.delete(chain.registryAddress.toLowerCase());
    return { ok: true };
  },
  reset: (chain) => {
    Object.assign(chain, createChain({ chainId: chain.chainId, keys: chain.wallets.map((w) => w.privateKey), now: chain.now }));
    return { ok: true };
  },
  stats: (chain) => ({
    chainId: chain.chainId,
    registryAddress: chain.registryAddress,
    accounts: chain.wallets.map((w) => w.address.toLowerCase()),
    blockNumber: chain.blocks.length - 1,
    names: [...chain.registry.names.keys()],
    transfers: chain.transfers,
    requests: chain.requests,
  }),
};

export async function startChain({ port = 0, chainId = DEFAULT_CHAIN_ID } = {}) {
  const chain = createChain({ chainId });
  const server = http.createServer(async (req, res) => {
    // Pages on other loopback ports talk to it through the fake wallet.
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.setHeader('Access-Control-Allow-Methods', 'GET, POST, OPTIONS');
    res.setHeader('Access-Control-Allow-Headers', 'Content-Type');
    if (req.method === 'OPTIONS') return res.writeHead(204).end();
    const url = new URL(req.url, `http://${CHAIN_HOST}`);
    try {
      if (url.pathname.startsWith('/__control/')) {
        const name = url.pathname.slice('/__control/'.length);
        if (!Object.hasOwn(control, name)) return send(res, 404, { error: 'unknown switch' });
        const text = req.method === 'POST' ? await readBody(req) : '';
        return send(res, 200, control[name](chain, text ? JSON.parse(text) : {}));
      }
      if (req.method !== 'POST') return send(res, 405, { error: 'JSON-RPC wants POST' });
      let request;
      try {
        request = JSON.parse(await readBody(req));
      } catch {
        return send(res, 200, { jsonrpc: '2.0', id: null, error: { code: -32700, message: 'parse error' } });
      }
      const reply = Array.isArray(request) ? await Promise.all(request.map((r) => answer(chain, r))) : await answer(chain, request);
      send(res, 200, reply);
    } catch (error) {
      send(res, 500, { error: String(error?.message ?? error) });
    }
  });
  // An idle connection is left for the client to close. Closing it here after Node's 5 s races a
  // client whose event loop was busy (a test rendering on a loaded machine): it sends its next
  // request on the socket being closed and reads "other side closed".
  server.keepAliveTimeout = 30_000;

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, CHAIN_HOST, resolve);
  });
  const actualPort = server.address().port;
  return {
    port: actualPort,
    rpcUrl: `http://${CHAIN_HOST}:${actualPort}`,
    chain,
    close: () =>
      new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
