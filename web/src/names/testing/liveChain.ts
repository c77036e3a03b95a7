// Starts the repository's fake chain (tools/fake-chain) on 127.0.0.1 for one test file, and
// installs its fake EIP-1193 wallet as the page's injected wallet.
import { spawn, type ChildProcess } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createFakeWallet, type FakeWalletOptions } from '../../../../tools/fake-chain/src/wallet.js';

const SERVER = resolve(dirname(fileURLToPath(import.meta.url)), '../../../../tools/fake-chain/server.js');

export interface FakeChain {
  rpcUrl: string;
  control(path: string, body?: unknown): Promise<any>;
  stop(): Promise<void>;
}

export async function startFakeChain(chainId = 31337): Promise<FakeChain> {
  const child: ChildProcess = spawn(process.execPath, [SERVER, '--port', '0', '--chain-id', String(chainId)], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr!.on('data', (d) => (stderr += d));
  const port = await new Promise<number>((ok, fail) => {
    child.stdout!.once('data', (d) => ok((JSON.parse(String(d)) as { port: number }).port));
    child.once('exit', (code) => fail(new Error(`fake chain exited (${code}): ${stderr} (run "npm ci" in tools/fake-chain)`)));
  });
  const rpcUrl = `http://127.0.0.1:${port}`;
  return {
    rpcUrl,
    async control(path, body) {
      const res = await fetch(`${rpcUrl}/__control/${path}`, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return res.json();
    },
    stop: () =>
      new Promise((ok) => {
        child.once('exit', () => ok());
        child.kill('SIGTERM');
      }),
  };
}

/** Puts the fake wallet in `window.ethereum` (or removes it for `none`); answers its control. */
export function installWallet(options: FakeWalletOptions) {
  const { ethereum, control } = createFakeWallet(options);
  if (ethereum) window.ethereum = ethereum;
  else delete window.ethereum;
  return control;
}
