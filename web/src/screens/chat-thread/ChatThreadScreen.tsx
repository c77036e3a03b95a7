import { useEffect, useState } from 'react';
import { useCallSession } from '../../calls/useCallSession';
import { Icon } from '../../components/Icon';
import { Orb } from '../../components/Orb';
import { useNav } from '../../frame/nav';
import { sendReadReceipts } from '../../relay/receipts';
import { subscribeChat } from '../../relay/relayConnection';
import { useAuthStore, useChatStore, useRelayStore, type MessageRecord } from '../../stores';
import { usePaymentRecipient } from '../chat-info/peerWallet';
import { CallButtons, CallPanel, chatCanHaveCalls } from './calls';
import { Composer } from './Composer';
import { MessageList } from './MessageList';
import { PinnedWidgetStrip } from './PinnedWidgetStrip';
import { ReplyBanner } from './ReplyBanner';
import { sendMessage, sendRefusal } from './sendMessage';
import { ownSenderId as ownSenderIdOf } from './threadModel';
import '../chat-list/chatList.css';
import './thread.css';
import { BidiText } from '../../components/BidiText';

export const THREAD_SKELETON_MS = 300;
const NO_MESSAGES: MessageRecord[] = [];

/** `onBack` only where the list is not already beside the thread. */
function EmptyThread({ onBack }: { onBack?: () => void }) {
  return (
    <div className="vesk-chat-empty-state">
      <div className="vesk-chat-empty-state__card">
        <Orb size="lg" variant="human" />
        <div className="vesk-chat-empty-state__copy">
          <h2>No conversation</h2>
          <p>Pick a chat from the list to get started.</p>
        </div>
        {onBack && (
          <button type="button" className="vesk-chat-empty-state__button vesk-primary-btn" onClick={onBack}>
            Back to chats
          </button>
        )}
      </div>
    </div>
  );
}

export interface ChatThreadScreenProps {
  /** The wide layout's stage, with the chat list beside it. */
  listBeside?: boolean;
}

export function ChatThreadScreen({ listBeside = false }: ChatThreadScreenProps) {
  const nav = useNav();
  const chat = useChatStore((s) => s.chats.find((c) => c.id === s.currentChatId) ?? null);
  const chatId = chat?.id ?? null;
  const messages = useChatStore((s) => (chatId ? s.messages[chatId] : undefined) ?? NO_MESSAGES);
  const replyTarget = useChatStore((s) => (s.replyToMessageId ? (messages.find((m) => m.messageId === s.replyToMessageId) ?? null) : null));
  const walletAddress = useAuthStore((s) => s.walletAddress);
  const deviceId = useAuthStore((s) => s.deviceId);
  const status = useRelayStore((s) => s.status);
  const [loading, setLoading] = useState(true);
  const own = ownSenderIdOf(walletAddress, deviceId);
  const call = useCallSession(chatId);
  const recipient = usePaymentRecipient(chat, messages, walletAddress);

  useEffect(() => {
    const timer = setTimeout(() => setLoading(false), THREAD_SKELETON_MS);
    return () => clearTimeout(timer);
  }, []);
  // A chat counts as read, and raises no toast, only while its thread is on screen.
  useEffect(() => {
    if (!chatId) return undefined;
    const store = useChatStore.getState();
    store.setViewedChat(chatId);
    store.markRead(chatId);
    return () => {
      if (useChatStore.getState().viewedChatId === chatId) useChatStore.getState().setViewedChat(null);
    };
  }, [chatId]);
  useEffect(() => {
    if (chatId) sendReadReceipts(chatId);
  }, [chatId, messages]);
  useEffect(() => {
    if (chatId && status === 'connected') subscribeChat(chatId);
  }, [chatId, status]);

  if (!chat) return <EmptyThread onBack={listBeside ? undefined : () => nav.navigateChat('list')} />;

  const ai = chat.chatType === 'ai';
  const displayName = chat.name || 'Chat';
  const online = status === 'connected';
  const calls = chatCanHaveCalls(chat);

  return (
    <div className="vesk-thread" data-chat-id={chat.id}>
      <header className="vesk-thread__header">
        <button type="button" className="vesk-icon-btn" aria-label="Back" onClick={() => nav.navigateChat('list')}>
          <Icon name="back" size={18} />
        </button>
        <Orb size="sm" variant={ai ? 'agent' : 'human'} />
        <div className="vesk-thread__title">
          <div className="vesk-thread__name"><BidiText text={displayName} /></div>
          {ai ? (
            <div className="vesk-thread__presence" style={{ color: 'var(--vk-accent)' }}>
              Agent
            </div>
          ) : !calls ? (
            <div className="vesk-thread__presence" style={{ color: 'var(--vk-fg-4)' }}>
              on this device only
            </div>
          ) : (
            <div className="vesk-thread__presence" style={{ color: online ? 'var(--vk-good)' : 'var(--vk-fg-4)' }}>
              {online ? 'online' : 'offline'}
            </div>
          )}
        </div>
        {recipient && (
          <button type="button" className="vesk-icon-btn" aria-label="Send money" onClick={() => nav.navigateSettings('wallet', { sendRecipient: recipient })}>
            <Icon name="wallet" size={18} />
          </button>
        )}
        {calls && (
          <div className="vesk-thread__calls" data-call-slot="buttons">
            <CallButtons call={call} />
          </div>
        )}
        <button type="button" className="vesk-icon-btn" aria-label="Info" onClick={() => nav.navigateChat('info')}>
          <Icon name="more-v" size={18} />
        </button>
      </header>
      {calls && (
        <div data-call-slot="panel">
          <CallPanel call={call} />
        </div>
      )}
      <PinnedWidgetStrip />
      <MessageList chatId={chat.id} ai={ai} messages={messages} ownSenderId={own} loading={loading} />
      {replyTarget && <ReplyBanner target={replyTarget} ownSenderId={own} />}
      <Composer key={chat.id} chatId={chat.id} ai={ai} displayName={displayName} onSend={(text) => sendRefusal(chat, text, own) ?? void sendMessage(chat, text, own)} />
    </div>
  );
}

export default ChatThreadScreen;
