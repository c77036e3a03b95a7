// A scripted relay user for the tests: wallet login, device registration, one socket.
import { Wallet } from 'ethers';
import WebSocket from 'ws';

export async function post(base, path, body, headers = {}) {
  const res = await fetch(base + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  const text = await res.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {}
  return { status: res.status, text, json, headers: res.headers };
}

export async function signIn(base, wallet = Wallet.createRandom()) {
  const challenge = await post(base, '/api/wallet/challenge', { walletAddress: wallet.address });
  const signature = await wallet.signMessage(challenge.json.message);
  const verify = await post(base, '/api/wallet/verify', {
    walletAddress: wallet.address,
    message: challenge.json.message,
    signature,
  });
  const device = await post(base, '/api/devices/register', {
    token: verify.json.token,
    deviceName: 'test-device',
    platform: 'desktop',
  });
  return { wallet, token: verify.json.token, deviceId: device.json.deviceId, address: wallet.address.toLowerCase() };
}

// An open socket that keeps every frame it receives until a test takes it with next().
export function openSocket(wsUrl, query) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`${wsUrl}/ws?${new URLSearchParams(query)}`);
    const frames = [];
    const waiters = new Set();
    const offer = () => {
      for (const w of waiters) {
        const i = frames.findIndex(w.pred);
        if (i >= 0) {
          waiters.delete(w);
          clearTimeout(w.timer);
          w.resolve(frames.splice(i, 1)[0]);
        }
      }
    };
    ws.on('message', (data) => {
      frames.push(JSON.parse(data.toString()));
      offer();
    });
    const closed = new Promise((res) => ws.once('close', (code) => res(code)));
    ws.once('open', () =>
      resolve({
        ws,
        frames,
        closed,
        send: (frame) => ws.send(JSON.stringify(frame)),
        next: (pred = () => true, ms = 2000) =>
          new Promise((res, rej) => {
            const w = { pred, resolve: res };
            w.timer = setTimeout(() => {
              waiters.delete(w);
              rej(new Error('no matching frame'));
            }, ms);
            waiters.add(w);
            offer();
          }),
      }),
    );
    ws.once('unexpected-response', (_req, res) => reject(new Error(`upgrade refused: ${res.statusCode}`)));
    ws.once('error', reject);
  });
}

export function connect(relay, user) {
  return openSocket(relay.wsUrl, { token: user.token, deviceId: user.deviceId });
}

export function envelope(user, chatId, messageId, content = 'hi') {
  return {
    messageId,
    senderId: user.address,
    chatId,
    ciphertext: Buffer.from(JSON.stringify({ content })).toString('base64'),
    nonce: 'vesk-mobile-plaintext-v1',
    signature: 'vesk-mobile-plaintext-v1',
    timestamp: Date.now(),
  };
}

// Frames are handled in order per socket, so a ping's pong proves earlier frames were processed.
export async function settle(sock) {
  sock.send({ type: 'ping' });
  await sock.next((f) => f.type === 'pong');
}
