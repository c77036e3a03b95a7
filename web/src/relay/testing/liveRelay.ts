// Starts the repository's test relay (tools/test-relay) on 127.0.0.1 for one test file, and
// scripts a second relay user beside the page's own session.
import { Wallet } from 'ethers';
import NodeWebSocket from 'ws';
import { launchTestRelay, type LaunchedTestRelay } from '../../../../tools/test-relay/launch.mjs';

export type TestRelay = LaunchedTestRelay;

export function startTestRelay(): Promise<TestRelay> {
  return launchTestRelay();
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
