#!/usr/bin/env node
// node server.js [--port N] [--chain-id N]: prints {"port":N} once it listens on 127.0.0.1.
import { parseArgs } from 'node:util';
import { DEFAULT_CHAIN_ID, startChain } from './src/chain.js';

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: '0' },
    'chain-id': { type: 'string', default: String(DEFAULT_CHAIN_ID) },
  },
});
const port = Number(values.port);
const chainId = Number(values['chain-id']);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`fake-chain: bad --port ${values.port}`);
  process.exit(2);
}
if (!Number.isInteger(chainId) || chainId <= 0) {
  console.error(`fake-chain: bad --chain-id ${values['chain-id']}`);
  process.exit(2);
}
const running = await startChain({ port, chainId });
process.stdout.write(`${JSON.stringify({ port: running.port })}\n`);
const stop = () => running.close().then(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
