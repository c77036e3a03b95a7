import { useState, type ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import { Orb } from '../../components/Orb';
import { SectionHeader } from '../../components/SectionHeader';
import { useNav } from '../../frame/nav';
import { useAuthStore, useChatStore, useRelayStore, useSettingsStore, type ChatRecord, type MessageRecord } from '../../stores';
import { DEFAULT_RELAY_URL } from '../../relay/relayUrl';
import { usePaymentRecipient } from './peerWallet';
import { protectionLines } from './protection';
import '../chat-list/chatList.css';
import './chatInfo.css';
import { BidiText } from '../../components/BidiText';

const NO_MESSAGES: MessageRecord[] = [];

function kindTitle(chat: ChatRecord): string {
  if (chat.chatType === 'ai') return 'AI AGENT';
  if (chat.chatType === 'group') return 'GROUP CHAT';
  return 'DIRECT MESSAGE';
}

function tags(chat: ChatRecord): string[] {
  if (chat.chatType === 'ai') return ['LOCAL AI', 'OFFLINE'];
  if (chat.chatType === 'system') return ['LOCAL NOTES', 'THIS DEVICE'];
  if (chat.chatType === 'group') return ['RELAY', 'GROUP'];
  return ['RELAY'];
}

function Action({ icon, label, onClick }: { icon: string; label: string; onClick?: () => void }) {
  return (
    <button type="button" className="vesk-info-action" onClick={onClick}>
      <Icon name={icon} size={18} />
      <span>{label}</span>
    </button>
  );
}

function Panel({ children }: { children: ReactNode }) {
  return <div className="vesk-info-panel">{children}</div>;
}

const FILES = [
  ['document.pdf', '2.4 MB'],
  ['backup.zip', '14.1 MB'],
  ['notes.txt', '4 KB'],
] as const;

export function ChatInfoScreen() {
  const nav = useNav();
  const chat = useChatStore((s) => s.chats.find((c) => c.id === s.currentChatId) ?? null);
  const messages = useChatStore((s) => (s.currentChatId ? s.messages[s.currentChatId] : undefined) ?? NO_MESSAGES);
  const status = useRelayStore((s) => s.status);
  const ownWallet = useAuthStore((s) => s.walletAddress);
  const relayUrl = useSettingsStore((s) => s.relayServerUrl) ?? DEFAULT_RELAY_URL;
  const [mediaTab, setMediaTab] = useState<'images' | 'files'>('images');
  const recipient = usePaymentRecipient(chat, messages, ownWallet);

  if (!chat) {
    return (
      <div className="vesk-info vesk-info--empty vesk-screen-enter">
        <p>No chat selected</p>
        <button type="button" className="vesk-primary-btn" onClick={() => nav.navigateChat('list')}>
          Back to chats
        </button>
      </div>
    );
  }

  const ai = chat.chatType === 'ai';
  const mute = () => useChatStore.getState().muteChat(chat.id);
  const online = status === 'connected';
  // Only chats with people go through the relay: its status says nothing about the others.
  const relayed = !ai && chat.chatType !== 'system';

  return (
    <div className="vesk-info vesk-screen-enter">
      <header className="vesk-info__header">
        <button type="button" className="vesk-icon-btn" title="Back" aria-label="Back" onClick={() => nav.navigateChat('thread')}>
          <Icon name="back" size={18} />
        </button>
        <h1>Chat Info</h1>
      </header>

      <section className="vesk-info__identity">
        <Orb size="lg" variant={ai ? 'agent' : 'human'} />
        <h2><BidiText text={chat.name ?? ''} /></h2>
        <div className="vesk-info__kind">{kindTitle(chat)}</div>
        {relayed && (
          <div className="vesk-info__presence" data-online={online ? 'true' : 'false'}>
            <span className={online ? 'vesk-info__dot vesk-info__dot--pulse' : 'vesk-info__dot'} />
            {online ? 'Online' : 'Offline'}
          </div>
        )}
        <div className="vesk-info__tags">
          {tags(chat).map((t) => (
            <span key={t} className="vesk-tag">
              {t}
            </span>
          ))}
        </div>
      </section>

      <div className="vesk-info__actions">
        {relayed && <Action icon="call" label="Call" />}
        {relayed && <Action icon="video" label="Video" />}
        {recipient && <Action icon="wallet" label="Pay" onClick={() => nav.navigateSettings('wallet', { sendRecipient: recipient })} />}
        <Action icon="search" label="Search" onClick={() => nav.navigateChat('search')} />
        <Action icon="bell" label={chat.muted ? 'Unmute' : 'Mute'} onClick={mute} />
      </div>

      <Panel>
        <label className="vesk-info__row">
          <span>Mute Notifications</span>
          <input type="checkbox" role="switch" className="vesk-switch" checked={!!chat.muted} onChange={mute} />
        </label>
      </Panel>

      <Panel>
        <div className="vesk-info__row">Messages: {messages.length}</div>
        <div className="vesk-info__row">Status: {status}</div>
      </Panel>

      <SectionHeader label="PRIVACY" />
      <Panel>
        <ul className="vesk-info__protection">
          {protectionLines(chat, relayUrl).map((line) => (
            <li key={line.text} data-protects={line.protects ? 'true' : 'false'}>
              <Icon name={line.protects ? 'check' : 'unlock'} size={16} color={line.protects ? 'var(--vk-good)' : 'var(--vk-warn)'} />
              <span>{line.text}</span>
            </li>
          ))}
        </ul>
      </Panel>

      <SectionHeader label="SHARED MEDIA" />
      <div className="vesk-info__tabs" role="tablist">
        {(['images', 'files'] as const).map((t) => (
          <button key={t} type="button" role="tab" aria-selected={mediaTab === t} onClick={() => setMediaTab(t)}>
            {t}
          </button>
        ))}
      </div>
      {mediaTab === 'images' ? (
        <div className="vesk-info__tiles">
          {[0, 1, 2, 3].map((i) => (
            <div key={i} className="vesk-info__tile">
              <Icon name="image" size={20} />
            </div>
          ))}
        </div>
      ) : (
        <Panel>
          {FILES.map(([name, size]) => (
            <div key={name} className="vesk-info__row">
              <Icon name="file" size={14} />
              <span className="vesk-info__file">{name}</span>
              <span className="vesk-info__muted">{size}</span>
            </div>
          ))}
        </Panel>
      )}

      <SectionHeader label="ACTIONS" />
      <div className="vesk-info__danger">
        <button type="button" className="vesk-primary-btn" onClick={() => useChatStore.getState().setMessages(chat.id, [])}>
          Clear Chat History
        </button>
        <button
          type="button"
          className="vesk-primary-btn vesk-danger-btn"
          onClick={() => {
            useChatStore.getState().blockChat(chat.id);
            nav.navigateChat('list');
          }}
        >
          Block Contact
        </button>
      </div>
    </div>
  );
}

export default ChatInfoScreen;
