// The repository's test relay (tools/test-relay) on 127.0.0.1 for end-to-end runs, and a
// scripted relay user beside the browsers.
import { once } from 'node:events';
import { Wallet } from 'ethers';
import WebSocket from 'ws';
import { launchTestRelay } from '../../tools/test-relay/launch.mjs';

export const startTestRelay = launchTestRelay;

/** A relay user outside the browsers: its own wallet and socket; received frames are kept. */
export async function startPeer(relay, chatId) {
  const wallet = Wallet.createRandom();
  const post = (path, body) =>
    fetch(relay.httpUrl + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) =>
      r.json(),
    );
  const { message } = await post('/api/wallet/challenge', { walletAddress: wallet.address });
  const { token } = await post('/api/wallet/verify', { walletAddress: wallet.address, message, signature: await wallet.signMessage(message) });
  const { deviceId } = await post('/api/devices/register', { token, deviceName: 'peer', platform: 'desktop' });
  const ws = new WebSocket(`${relay.wsUrl}/ws?token=${token}&deviceId=${deviceId}`);
  const frames = [];
  ws.on('message', (d) => frames.push(JSON.parse(String(d))));
  await once(ws, 'open');
  ws.send(JSON.stringify({ type: 'subscribe', chatId }));
  const address = wallet.address.toLowerCase();
  return {
    address,
    frames,
    say(messageId, content) {
      const body = Buffer.from(JSON.stringify({ content })).toString('base64');
      const envelope = {
        messageId,
        senderId: address,
        chatId,
        ciphertext: body,
        nonce: 'vesk-mobile-plaintext-v1',
        signature: 'vesk-mobile-plaintext-v1',
        timestamp: Date.now(),
      };
      ws.send(JSON.stringify({ type: 'relay', chatId, envelope }));
    },
    subscribe: (id) => ws.send(JSON.stringify({ type: 'subscribe', chatId: id })),
    close: () => ws.close(),
  };
}

/** Polls `probe` until it gives a truthy value. */
export async function eventually(probe, { timeout = 10_000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, interval));
  }
}

/**
 * In a page: notes every value the delivery icons of own messages take, in order, per message
 * text (in `window.__statuses`), and when each value first showed (in `window.__statusTimes`, on
 * the clock of `performance.timeOrigin`). A page that defines `window.__onStatus` hears each
 * value as it is noted. Passed to `page.evaluate`, so it uses nothing from this module.
 */
export function recordStatuses() {
  const seen = {};
  const times = {};
  const note = (icon) => {
    const row = icon.closest('[data-message-id]');
    const text = row?.querySelector('.vesk-msg-text')?.textContent ?? '?';
    const list = (seen[text] ??= []);
    const status = icon.getAttribute('data-status');
    if (list[list.length - 1] !== status) list.push(status);
    const at = (times[text] ??= {});
    at[status] ??= performance.timeOrigin + performance.now();
    window.__onStatus?.(text, status, at[status]);
  };
  new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'attributes' && r.target instanceof Element && r.target.matches('.vesk-delivery-icon')) note(r.target);
      for (const n of r.addedNodes) {
        if (!(n instanceof Element)) continue;
        if (n.matches('.vesk-delivery-icon')) note(n);
        n.querySelectorAll('.vesk-delivery-icon').forEach(note);
      }
    }
  }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-status'] });
  window.__statuses = seen;
  window.__statusTimes = times;
}
