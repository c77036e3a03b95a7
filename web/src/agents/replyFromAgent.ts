import { chatStore, useChatStore } from '../stores/chatStore';
import { agentRunStore } from '../stores/agentRunStore';
import { recordedRunOf } from './recordedRun';
import { routeAgentMessage } from './routeAgentMessage';

export const AGENT_FAILED_TEXT = 'The agent runtime failed to respond. Check the local AI runtime / Agent Controls.';
export const AGENT_INTERRUPTED_TEXT = 'The reply to this message was cut off when the app reloaded. Send it again to ask once more.';

const randomTail = () => Math.random().toString(36).slice(2);

/**
 * Answers a message of an AI chat. Returns at once; the answer lands in the chat it was started
 * for even when the user has left it (the chat store counts it unread there).
 */
export function replyFromAgent(chatId: string, chatName: string, text: string): Promise<void> {
  return answer(chatId, chatName, text);
}

async function answer(chatId: string, chatName: string, text: string): Promise<void> {
  const { setTyping } = chatStore.getState();
  setTyping(chatId, chatName, true);
  const started = Date.now();
  const waitId = `${started}-${randomTail()}`;
  agentRunStore.getState().startReply({ id: waitId, chatId, chatName, prompt: text, startedAt: started });
  try {
    const result = await routeAgentMessage(text);
    const statusLine = result.statusLine ?? '';
    const { model, status } = recordedRunOf(statusLine);
    agentRunStore.getState().recordRun({ model, prompt: text, status, durationMs: Date.now() - started });
    chatStore.getState().addMessage({
      messageId: `agent-${Date.now()}-${randomTail()}`,
      chatId,
      senderId: chatName,
      plaintext: result.response.trim() || statusLine || '[no response]',
      timestamp: Date.now(),
      status: 'received',
      replyTo: null,
    });
  } catch (error) {
    console.error('[ChatThreadScreen] agent run failed', error);
    agentRunStore.getState().recordRun({ model: 'agent', prompt: text, status: 'error', durationMs: Date.now() - started });
    chatStore.getState().addMessage({
      messageId: `agent-err-${Date.now()}`,
      chatId,
      senderId: chatName,
      plaintext: AGENT_FAILED_TEXT,
      timestamp: Date.now(),
      status: 'received',
      replyTo: null,
    });
  } finally {
    agentRunStore.getState().endReply(waitId);
    chatStore.getState().setTyping(chatId, chatName, false);
  }
}

/**
 * Replies that were still awaited when the page went away (a reload, a crash) are recorded as
 * interrupted and said so in their chat, once the chat store has read its stored messages.
 */
export function settleInterruptedReplies(): void {
  const settle = () => {
    const runs = agentRunStore.getState();
    for (const reply of runs.pendingReplies) {
      runs.recordRun({ model: 'agent', prompt: reply.prompt, status: 'interrupted', durationMs: 0, at: reply.startedAt });
      chatStore.getState().addMessage({
        messageId: `agent-int-${reply.id}`,
        chatId: reply.chatId,
        senderId: reply.chatName,
        plaintext: AGENT_INTERRUPTED_TEXT,
        timestamp: Date.now(),
        status: 'received',
        replyTo: null,
      });
      runs.endReply(reply.id);
    }
  };
  const persisted = useChatStore.persist;
  if (!persisted || persisted.hasHydrated()) return settle();
  const stop = persisted.onFinishHydration(() => {
    stop();
    settle();
  });
}

// Only what a previous page left is waiting when this module loads.
settleInterruptedReplies();
