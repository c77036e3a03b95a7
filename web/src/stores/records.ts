import type { MessageEnvelope } from '../relay/envelope';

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
