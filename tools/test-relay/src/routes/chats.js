// POST /api/chats/request-wallet: opens the chat between the token's wallet and a peer wallet and
// delivers the intro. Everything the request claims is checked: the device belongs to the token's
// wallet, the chat id is the one the two wallets give, and the intro speaks for the requester in
// that chat. Nothing is stored unless every check passes.
import { HttpError, readJson, requireText, sendJson } from '../http.js';
import { appendLog, findRecord, joinChat, walletOfToken } from '../state.js';
import { isEnvelope, sendFrame } from '../socket.js';
import { walletChatId } from '../chats/walletChatId.js';

const WALLET_RE = /^0x[0-9a-f]{40}$/;
const KEX_RE = /^[A-Za-z0-9+/]{43}=$/; // base64 of 32 bytes

function toWallet(state, wallet, frame) {
  for (const client of state.sockets) {
    if (!client.probe && client.wallet === wallet) sendFrame(client, frame);
  }
}

async function requestWallet({ req, res, state }) {
  const body = await readJson(req);
  const wallet = walletOfToken(state, requireText(body, 'token', { max: 256 }));
  if (!wallet) throw new HttpError(401, 'invalid or expired token');
  const deviceId = requireText(body, 'senderDeviceId', { max: 64 });
  if (state.devices.get(deviceId)?.wallet !== wallet) throw new HttpError(403, 'senderDeviceId is not a device of this wallet');
  const peer = requireText(body, 'peerWalletAddress', { max: 64 }).trim().toLowerCase();
  if (!WALLET_RE.test(peer)) throw new HttpError(400, 'peerWalletAddress is not a wallet address');
  if (peer === wallet) throw new HttpError(400, 'a wallet chat needs another wallet');
  const chatId = requireText(body, 'chatId', { max: 64 });
  if (chatId !== walletChatId(wallet, peer)) throw new HttpError(400, 'chatId is not the chat of these two wallets');
  const kexPublicKey = requireText(body, 'kexPublicKey', { max: 64 });
  if (!KEX_RE.test(kexPublicKey)) throw new HttpError(400, 'kexPublicKey is not base64 of 32 bytes');
  const intro = body.introEnvelope;
  if (!isEnvelope(intro, chatId)) throw new HttpError(400, 'introEnvelope is not an envelope of this chat');
  if (intro.senderId.trim().toLowerCase() !== wallet) throw new HttpError(400, 'introEnvelope is not from this wallet');

  joinChat(state, chatId, wallet);
  joinChat(state, chatId, peer);
  if (!findRecord(state, chatId, intro.messageId)) {
    appendLog(state, { kind: 'record', chatId, envelope: intro, senderDeviceId: deviceId, senderWallet: wallet });
  }
  toWallet(state, peer, { type: 'message-request', chatId, fromWalletAddress: wallet, kexPublicKey, envelope: intro });
  toWallet(state, wallet, { type: 'contact-state', chatId, peerWalletAddress: peer, state: 'requested' });
  sendJson(res, 200, { ok: true, chatId });
}

export const chatRoutes = [{ method: 'POST', path: '/api/chats/request-wallet', handler: requestWallet }];
