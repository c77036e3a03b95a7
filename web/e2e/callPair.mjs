// Two people in one chat, each in a Chromium of their own with fake camera and microphone,
// signed in on the test relay and looking at the chat's thread: the set-up of the call tests
// and the call benchmark.
import { Wallet } from 'ethers';
import { openApp, unlockWithPin } from './harness.mjs';
import { eventually } from './testRelay.mjs';

export const CALL_CHAT = '5d7b1a3e-0c4f-4e7a-9b2d-6f1e8c3a9b10';

function storageOf(name, peerName, key, wsUrl) {
  return {
    'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: name, walletAddress: key.address }, version: 0 }),
    'vesk-chats': JSON.stringify({
      state: { chats: [{ id: CALL_CHAT, name: peerName, chatType: 'direct', pinned: false, unreadCount: 0 }], messages: {} },
      version: 0,
    }),
    'vesk-settings': JSON.stringify({ state: { relayServerUrl: wsUrl }, version: 0 }),
  };
}

const subscribers = async (relay) => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(CALL_CHAT)).length;

/** Opens Ada and Bea in the chat's thread; both are subscribed to it on the relay. */
export async function openCallPair(relay) {
  const names = [
    ['Ada', 'Bea'],
    ['Bea', 'Ada'],
  ];
  const apps = [];
  try {
    for (const [name, peer] of names) {
      const key = Wallet.createRandom();
      apps.push(
        await openApp({
          shell: { load_wallet_key: { value: key.privateKey.slice(2) } },
          storage: storageOf(name, peer, key, relay.wsUrl),
          allowOrigins: [relay.httpUrl],
          media: true,
        }),
      );
    }
    for (const [i, app] of apps.entries()) {
      await eventually(async () => (await app.page.locator('.vesk-relay-status[data-status="connected"]').count()) === 1, { timeout: 20_000 });
      await app.page.getByRole('button', { name: names[i][1], exact: true }).click();
      await app.page.locator(`.vesk-thread[data-chat-id="${CALL_CHAT}"]`).waitFor();
    }
    await eventually(async () => (await subscribers(relay)) >= 2, { timeout: 20_000 });
  } catch (error) {
    for (const app of apps) await app.close();
    throw error;
  }
  return apps;
}

/**
 * Starts `app` again as a page without WebRTC (as the desktop window's web view is), back in
 * the chat's thread with `peerName`, and subscribed again.
 */
export async function withoutWebRtc(app, peerName, relay) {
  await app.context.addInitScript(() => {
    delete window.RTCPeerConnection;
  });
  await app.page.reload();
  await unlockWithPin(app.page);
  await eventually(async () => (await app.page.locator('.vesk-relay-status[data-status="connected"]').count()) === 1, { timeout: 20_000 });
  await app.page.getByRole('button', { name: peerName, exact: true }).click();
  await app.page.locator(`.vesk-thread[data-chat-id="${CALL_CHAT}"]`).waitFor();
  await eventually(async () => (await subscribers(relay)) >= 2, { timeout: 20_000 });
}

export const callPanel = (page) => page.getByRole('region', { name: 'Call' });
export const callStatus = (page) => callPanel(page).getByRole('status');

/** Waits until the page's call panel shows `text` as its status. */
export function statusShown(page, text, timeout = 20_000) {
  return callStatus(page).filter({ hasText: new RegExp(`^${text}$`) }).waitFor({ timeout });
}
