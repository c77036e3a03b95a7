import { chatStore } from '../stores/chatStore';
import { widgetStore } from '../stores/widgetStore';
import {
  DEV_SEED_CHATS,
  DEV_SEED_ENABLED_WIDGETS,
  DEV_SEED_MESSAGES,
  DEV_SEED_WIDGETS,
  SIMULATED_MESSAGE_TEXT,
} from './devSeedData';

/** Replaces the chat list with the demonstration chats and installs the demonstration widgets; the toast text. */
export function seedTestData(): string {
  const chats = chatStore.getState();
  chats.setChats(DEV_SEED_CHATS.map((c) => ({ ...c })));
  let messages = 0;
  for (const chat of DEV_SEED_CHATS) {
    const list = DEV_SEED_MESSAGES[chat.id] ?? [];
    chats.setMessages(chat.id, list.map((m) => ({ ...m })));
    messages += list.length;
  }
  const widgets = widgetStore.getState();
  for (const id of widgets.installedWidgets) if (!DEV_SEED_WIDGETS.includes(id)) widgets.uninstallWidget(id);
  for (const id of DEV_SEED_WIDGETS) widgetStore.getState().installWidget(id);
  for (const id of DEV_SEED_ENABLED_WIDGETS) widgetStore.getState().enableWidget(id);
  return `Seeded ${DEV_SEED_CHATS.length} chats, ${messages} messages, ${DEV_SEED_WIDGETS.length} widgets`;
}

export function simulateIncomingMessage(): string {
  const now = Date.now();
  chatStore.getState().addMessage({
    messageId: `chat-marten-live-${now}`,
    chatId: 'chat-marten',
    senderId: 'marten',
    plaintext: SIMULATED_MESSAGE_TEXT,
    timestamp: now,
    status: 'received',
    replyTo: null,
  });
  return 'Simulated incoming message from marten.eth';
}

/** Empties the chats, their messages and the installed widgets; favourites, widget data and settings stay. */
export function resetAllData(): string {
  const chats = chatStore.getState();
  chats.setChats([]);
  for (const id of Object.keys(chats.messages)) chatStore.getState().setMessages(id, []);
  for (const id of widgetStore.getState().installedWidgets) widgetStore.getState().uninstallWidget(id);
  return 'Reset all local chat + widget data';
}
