// Sending from the composer: the message is added and the composer cleared at once; the AI
// answer or the relay send follow.
import { replyFromAgent } from '../../agents';
import { oversizeRefusal, sendRelayMessage } from '../../relay/sendQueue';
import { chatStore, type ChatRecord, type MessageRecord } from '../../stores';
import { newMessageId } from './threadModel';

/** Local notes are kept on this device only: the chat type "system" never reaches the relay. */
export const isLocalNote = (chat: Pick<ChatRecord, 'chatType'>) => chat.chatType === 'system';

/** Why this text cannot be sent to this chat (too large for one relay frame), or null. */
export function sendRefusal(chat: ChatRecord, rawText: string, senderId: string): string | null {
  if (isLocalNote(chat) || chat.chatType === 'ai') return null;
  const text = rawText.trim();
  // The id and time only change the size by a few bytes: a long id stands in for them.
  return oversizeRefusal({ messageId: newMessageId(Date.now()), senderId, chatId: chat.id, text, timestamp: Date.now(), replyTo: chatStore.getState().replyToMessageId });
}

export function sendMessage(chat: ChatRecord, rawText: string, senderId: string, now: number = Date.now()): MessageRecord | null {
  const text = rawText.trim();
  if (text === '' || sendRefusal(chat, text, senderId)) return null;
  const replyTo = chatStore.getState().replyToMessageId;
  const local = isLocalNote(chat);
  const message: MessageRecord = {
    messageId: newMessageId(now),
    chatId: chat.id,
    senderId,
    plaintext: text,
    timestamp: now,
    status: local ? 'local' : 'pending',
    replyTo,
  };
  if (local || chat.chatType === 'ai') {
    addToThread(message);
    if (local) return message;
    chatStore.getState().updateMessageStatus(chat.id, message.messageId, 'sent');
    void replyFromAgent(chat.id, chat.name || 'agent', text);
    return message;
  }
  // The frame goes out before the thread is updated and drawn: the peer's copy does not wait on
  // this page's own render.
  try {
    const { wireSent } = sendRelayMessage({ messageId: message.messageId, senderId, chatId: chat.id, text, timestamp: now, replyTo });
    message.status = wireSent ? 'sent' : 'pending';
  } catch (error) {
    console.error('[ChatThreadScreen] relay send failed', error);
    message.status = 'failed';
  }
  addToThread(message);
  return message;
}

/** The message in its thread, and the composer emptied of it. */
function addToThread(message: MessageRecord): void {
  const store = chatStore.getState();
  store.addMessage(message);
  store.clearDraft(message.chatId);
  store.setReplyTo(null);
}
