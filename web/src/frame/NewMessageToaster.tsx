import { useEffect } from 'react';
import { chatStore, type ChatState } from '../stores/chatStore';
import { useToast } from './toast';
import { showBidiControls } from '../components/bidiControls';

/**
 * "<chat name>: <text>", the text cut to 57 characters and "…" when longer than 60; direction
 * controls shown as marks, since a toast is plain text.
 */
export function newMessageText(state: ChatState, chatId: string, senderId: string, plaintext: string): string {
  const name = state.chats.find((c) => c.id === chatId)?.name ?? `${senderId.slice(0, 8)}…`;
  const text = plaintext.length > 60 ? `${plaintext.slice(0, 57)}…` : plaintext;
  return showBidiControls(`${name}: ${text}`);
}

/** Toasts a received message that arrives in a chat whose thread is not on screen. Draws nothing. */
export function NewMessageToaster() {
  const { toast } = useToast();
  useEffect(() => {
    // What each chat held when this mounted is not news; a chat that appears later (a request
    // from someone new) toasts what is newer than the mount.
    const mountedAt = Date.now();
    const newest = new Map<string, number>();
    for (const [chatId, list] of Object.entries(chatStore.getState().messages)) newest.set(chatId, list[list.length - 1]?.timestamp ?? 0);
    return chatStore.subscribe((state, prev) => {
      // A store action changes one chat's list (and says which): only that one is looked at,
      // so a message costs the same with 10,000 chats; a map replaced whole is looked through.
      const replaced = state.messages !== prev.messages;
      if (!replaced && state.messagesRevision === prev.messagesRevision) return;
      const changed = replaced || state.messagesChangedChatId === null ? Object.keys(state.messages) : [state.messagesChangedChatId];
      for (const chatId of changed) {
        const list = state.messages[chatId] ?? [];
        const last = list[list.length - 1];
        if (!newest.has(chatId)) newest.set(chatId, mountedAt);
        if (!last || last.timestamp <= (newest.get(chatId) ?? 0)) continue;
        newest.set(chatId, last.timestamp);
        if (last.status === 'received' && chatId !== state.viewedChatId) {
          toast(newMessageText(state, chatId, last.senderId, last.plaintext), 'info');
        }
      }
    });
  }, [toast]);
  return null;
}
