// The /ws endpoint: authenticated sockets subscribe to chats and exchange frames with the
// other sockets subscribed to the same chat.
import { checkCallSignal } from './callSignals.js';
import { appendLog, findRecord, isMember, joinChat } from './state.js';

const MAX_ID_LENGTH = 256;
const RECEIPT_STATUSES = new Set(['delivered', 'read']);
const ENVELOPE_TEXT_KEYS = ['messageId', 'senderId', 'chatId', 'ciphertext', 'nonce', 'signature'];

function isId(value) {
  return typeof value === 'string' && value.length > 0 && value.length <= MAX_ID_LENGTH;
}

export function isEnvelope(value, chatId) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
  if (!ENVELOPE_TEXT_KEYS.every((key) => typeof value[key] === 'string')) return false;
  return Number.isInteger(value.timestamp) && value.chatId === chatId && isId(value.messageId);
}

// A socket may speak only for its own wallet or device: the relay stamps the device id, and the
// envelope's sender must be one of the two.
function speaksForSocket(envelope, client) {
  const sender = envelope.senderId.trim().toLowerCase();
  return sender === client.wallet || envelope.senderId === client.deviceId;
}

export function sendFrame(client, frame) {
  if (client.ws.readyState !== client.ws.OPEN) return false;
  client.ws.send(typeof frame === 'string' ? frame : JSON.stringify(frame));
  return true;
}

function refuse(client, error) {
  sendFrame(client, { type: 'error', error });
}

export function forwardToChat(state, chatId, frame, except = null) {
  let count = 0;
  for (const other of state.sockets) {
    if (other === except || other.probe || !other.subs.has(chatId)) continue;
    if (sendFrame(other, frame)) count += 1;
  }
  return count;
}

export function deleteMessage(state, chatId, messageId) {
  const record = findRecord(state, chatId, messageId);
  if (record) record.deleted = true;
  appendLog(state, { kind: 'tombstone', chatId, messageId });
  return forwardToChat(state, chatId, { type: 'message-delete', chatId, messageId });
}

const handlers = {
  subscribe(state, client, frame) {
    if (!isId(frame.chatId)) return refuse(client, 'subscribe needs a chatId');
    joinChat(state, frame.chatId, client.wallet);
    client.subs.add(frame.chatId);
  },
  unsubscribe(state, client, frame) {
    if (isId(frame.chatId)) client.subs.delete(frame.chatId);
  },
  relay(state, client, frame) {
    const { chatId, envelope } = frame;
    if (!isId(chatId) || !isEnvelope(envelope, chatId)) {
      return refuse(client, 'relay needs a chatId and a matching envelope');
    }
    if (!speaksForSocket(envelope, client)) return refuse(client, 'envelope sender is not this session');
    joinChat(state, chatId, client.wallet);
    const stored = findRecord(state, chatId, envelope.messageId);
    if (stored) {
      if (stored.senderWallet === client.wallet) return; // a resend after a lost ack
      // Taken by someone else first: dropping this one silently would lose its sender's message.
      return refuse(client, 'message id is already used in this chat by another sender');
    }
    appendLog(state, {
      kind: 'record',
      chatId,
      envelope,
      senderDeviceId: client.deviceId,
      senderWallet: client.wallet,
    });
    forwardToChat(state, chatId, { type: 'relay', chatId, envelope, senderDeviceId: client.deviceId }, client);
  },
  receipt(state, client, frame) {
    const { chatId, messageId, status } = frame;
    if (!isId(chatId) || !isId(messageId) || !RECEIPT_STATUSES.has(status)) {
      return refuse(client, 'receipt needs a chatId, a messageId and a status of delivered or read');
    }
    if (!isMember(state, chatId, client.wallet)) return refuse(client, 'not a member of this chat');
    appendLog(state, { kind: 'receipt', chatId, messageId, status, fromWallet: client.wallet });
    forwardToChat(state, chatId, { type: 'receipt', chatId, messageId, status }, client);
  },
  'webrtc-signal'(state, client, frame) {
    if (!isId(frame.chatId) || frame.signal === undefined) {
      return refuse(client, 'webrtc-signal needs a chatId and a signal');
    }
    if (!isMember(state, frame.chatId, client.wallet)) return refuse(client, 'not a member of this chat');
    const checked = checkCallSignal(frame.signal);
    if (checked === null) return; // a candidate off this machine: dropped
    if (checked.error) return refuse(client, checked.error);
    forwardToChat(state, frame.chatId, { type: 'webrtc-signal', chatId: frame.chatId, signal: checked.signal }, client);
  },
};

export function onSocketMessage(state, switches, client, data) {
  let frame;
  try {
    frame = JSON.parse(data.toString());
  } catch {
    return refuse(client, 'frame is not JSON');
  }
  if (frame === null || typeof frame !== 'object') return refuse(client, 'frame is not an object');
  if (frame.type === 'ping') {
    if (!switches.dropPongs) sendFrame(client, { type: 'pong' });
    return;
  }
  if (client.probe) return; // a probe proves reachability and nothing else
  const handler = Object.hasOwn(handlers, frame.type) ? handlers[frame.type] : null;
  if (handler) handler(state, client, frame);
}
