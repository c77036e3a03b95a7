import type { MessageEnvelope } from '../relay/envelope';
import { bool, count, finite, orNull, recordOf, text } from './storedShape';

export type ChatType = 'direct' | 'group' | 'ai' | 'system' | (string & {});

export interface ChatRecord {
  id: string;
  name: string;
  chatType: ChatType;
  pinned: boolean;
  muted?: boolean;
  unreadCount?: number;
  lastTimestamp?: number | null;
  lastMessage?: string | null;
  peerWalletAddress?: string | null;
}

export type MessageStatus = 'local' | 'pending' | 'sent' | 'delivered' | 'read' | 'failed' | 'received';

export interface MessageRecord {
  messageId: string;
  chatId: string;
  senderId: string;
  plaintext: string;
  timestamp: number;
  status: MessageStatus | (string & {});
  replyTo?: string | null;
  deleted?: boolean;
  editedAt?: number | null;
}

export interface QueueItem {
  id: string;
  messageId: string;
  chatId: string;
  payload: MessageEnvelope;
  status: string;
  attempts: number;
  createdAt: number;
}

const textOrNull = orNull(text);
const numberOrNull = orNull(finite);

/** A stored chat: its id, name and type are required; pinned reads as false when it is not a flag. */
export const readChatRecord = (v: unknown): ChatRecord | undefined => {
  const chat = recordOf<ChatRecord>(
    { id: text, name: text, chatType: text },
    { pinned: bool, muted: bool, unreadCount: count, lastTimestamp: numberOrNull, lastMessage: textOrNull, peerWalletAddress: textOrNull },
  )(v);
  return chat && { ...chat, pinned: chat.pinned ?? false };
};

/** A stored message: the fields every view reads are required. */
export const readMessageRecord = recordOf<MessageRecord>(
  { messageId: text, chatId: text, senderId: text, plaintext: text, timestamp: finite, status: text },
  { replyTo: textOrNull, deleted: bool, editedAt: numberOrNull },
);
