// Sending from the composer: the message is added and the composer cleared at once; the AI
// answer or the relay send follow.
import { replyFromAgent } from '../../agents';
import { sendRelayMessage } from '../../relay/relayConnection';
import { chatStore, type ChatRecord, type MessageRecord } from '../../stores';
import { newMessageId } from './threadModel';

/** Local notes are kept on this device only: the chat type "system" never reaches the relay. */
export const isLocalNote = (chat: Pick<ChatRecord, 'chatType'>) => chat.chatType === 'system';

export function sendMessage(chat: ChatRecord, rawText: string, senderId: string, now: number = Date.now()): MessageRecord | null {
  const text = rawText.trim();
  if (text === '') return null;
  const store = chatStore.getState();
  const replyTo = store.replyToMessageId;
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
  store.addMessage(message);
  store.clearDraft(chat.id);
  store.setReplyTo(null);
  if (local) return message;

  const setStatus = (status: string) => chatStore.getState().updateMessageStatus(chat.id, message.messageId, status);
  if (chat.chatType === 'ai') {
    setStatus('sent');
    void replyFromAgent(chat.id, chat.name || 'agent', text);
    return message;
  }
  try {
    const { wireSent } = sendRelayMessage({ messageId: message.messageId, senderId, chatId: chat.id, text, timestamp: now, replyTo });
    setStatus(wireSent ? 'sent' : 'pending');
  } catch (error) {
    console.error('[ChatThreadScreen] relay send failed', error);
    setStatus('failed');
  }
  return message;
}
