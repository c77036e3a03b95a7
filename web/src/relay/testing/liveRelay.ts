// Starts the repository's test relay (tools/test-relay) on 127.0.0.1 for one test file, and
// scripts a second relay user beside the page's own session.
import { spawn, type ChildProcess } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Wallet } from 'ethers';
import NodeWebSocket from 'ws';

const SERVER = resolve(dirname(fileURLToPath(import.meta.url)), '../../../../tools/test-relay/server.js');

export interface TestRelay {
  httpUrl: string;
  wsUrl: string;
  control(path: string, body?: unknown): Promise<any>;
  stop(): Promise<void>;
}

export async function startTestRelay(): Promise<TestRelay> {
  const child: ChildProcess = spawn(process.execPath, [SERVER, '--port', '0', '--control'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr!.on('data', (d) => (stderr += d));
  const port = await new Promise<number>((resolve, reject) => {
    child.stdout!.once('data', (d) => resolve((JSON.parse(String(d)) as { port: number }).port));
    child.once('exit', (code) =>
      reject(new Error(`test relay exited (${code}): ${stderr} (run "npm ci" in tools/test-relay)`)),
    );
  });
  const httpUrl = `http://127.0.0.1:${port}`;
  return {
    httpUrl,
    wsUrl: `ws://127.0.0.1:${port}`,
    async control(path, body) {
      const res = await fetch(`${httpUrl}/__control/${path}`, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return res.json();
    },
    stop: () =>
      new Promise((resolve) => {
        child.once('exit', () => resolve());
        child.kill('SIGTERM');
      }),
  };
}

/** Another user of the relay: signed in with its own wallet, one socket, frames kept until taken. */
export async function startPeer(relay: TestRelay) {
  const wallet = Wallet.createRandom();
  const post = async (path: string, body: unknown) =>
    (await fetch(relay.httpUrl + path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    }).then((r) => r.json())) as Record<string, string>;
  const { message } = await post('/api/wallet/challenge', { walletAddress: wallet.address });
  const { token } = await post('/api/wallet/verify', {
    walletAddress: wallet.address,
    message,
    signature: await wallet.signMessage(message),
  });
  const { deviceId } = await post('/api/devices/register', { token, deviceName: 'peer', platform: 'desktop' });
  const ws = new NodeWebSocket(`${relay.wsUrl}/ws?token=${token}&deviceId=${deviceId}`);
  const frames: Array<Record<string, any>> = [];
  ws.on('message', (d) => frames.push(JSON.parse(String(d))));
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  return {
    address: wallet.address.toLowerCase(),
    deviceId,
    frames,
    send: (frame: unknown) => ws.send(JSON.stringify(frame)),
    /** Frames of one type received so far. */
    of: (type: string) => frames.filter((f) => f.type === type),
    close: () => ws.close(),
  };
}
