#!/usr/bin/env node
// Starts the test relay on 127.0.0.1 and prints {"port":N} as one JSON line once it listens.
import { parseArgs } from 'node:util';
import { startRelay } from './src/relay.js';

const usage = `usage: node server.js [--port N] [--control] [--allow-origin ORIGIN]... [--token-ttl-ms N]
  --port N            port on 127.0.0.1 (0 or absent: a free port is chosen)
  --control           serve the test switches under /__control/
  --allow-origin O    also grant CORS to origin O (loopback http and vesk: pages always are)
  --token-ttl-ms N    lifetime of login tokens (default 86400000)`;

function fail(message) {
  process.stderr.write(`${message}\n${usage}\n`);
  process.exit(2);
}

let values;
try {
  ({ values } = parseArgs({
    options: {
      port: { type: 'string', default: '0' },
      control: { type: 'boolean', default: false },
      'allow-origin': { type: 'string', multiple: true, default: [] },
      'token-ttl-ms': { type: 'string' },
      help: { type: 'boolean', default: false },
    },
  }));
} catch (error) {
  fail(error.message);
}
if (values.help) {
  process.stdout.write(`${usage}\n`);
  process.exit(0);
}

function wholeNumber(text, name, max) {
  if (!/^\d+$/.test(text) || Number(text) > max) fail(`${name} must be a whole number up to ${max}`);
  return Number(text);
}

const port = wholeNumber(values.port, '--port', 65535);
const tokenTtlMs =
  values['token-ttl-ms'] === undefined ? undefined : wholeNumber(values['token-ttl-ms'], '--token-ttl-ms', 2 ** 40);

try {
  const relay = await startRelay({ port, control: values.control, allowOrigins: values['allow-origin'], tokenTtlMs });
  process.stdout.write(`${JSON.stringify({ port: relay.port })}\n`);
  const stop = () => relay.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
} catch (error) {
  process.stderr.write(`test relay could not start: ${error.message}\n`);
  process.exit(1);
}
