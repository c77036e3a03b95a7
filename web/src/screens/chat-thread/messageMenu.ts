// The right-click menu of a message row, built for the row the pointer is on: one menu serves
// the whole list, so a long thread does not carry a menu per message.
import type { ContextMenuItem } from '../../widgets/WidgetContextMenu';
import { chatStore, type MessageRecord } from '../../stores';
import { QUICK_REACTIONS } from './threadModel';
import { copyText } from './useCopy';

export function messageMenu(message: MessageRecord, own: boolean, ownSenderId: string): ContextMenuItem[] {
  const store = chatStore.getState;
  return [
    { label: 'Reply', icon: '↩', onClick: () => store().setReplyTo(message.messageId) },
    { label: 'Copy', icon: '⧉', onClick: () => void copyText(message.plaintext) },
    ...QUICK_REACTIONS.map((emoji) => ({
      label: `React ${emoji}`,
      icon: emoji,
      onClick: () => store().addReaction(message.messageId, emoji, ownSenderId),
    })),
    ...(own ? [{ label: 'Delete', icon: '⌫', danger: true, onClick: () => store().removeMessage(message.chatId, message.messageId) }] : []),
  ];
}
