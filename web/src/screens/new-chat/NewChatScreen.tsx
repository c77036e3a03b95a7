import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../../components/Icon';
import { Orb } from '../../components/Orb';
import { PillRow } from '../../components/PillRow';
import { SectionHeader } from '../../components/SectionHeader';
import { useNav } from '../../frame/nav';
import { isValidQivName, isWalletAddress, recipientPlan, useNameHint, useRelayHttpBase } from '../../names';
import { useAuthStore, useChatStore, useRelayStore } from '../../stores';
import { TONE_COLOURS } from '../chat-list/NameHintPanel';
import { QUICK_ACTIONS, SUGGESTED_AGENTS, SUGGESTED_PEOPLE, localChatId, localChatType, type Suggested } from './suggestions';
import { contactInputProblem } from './contactInput';
import { REQUEST_FAILED, requestWalletChat } from './walletChatRequest';
import { ingestRelayRecord } from '../../relay/ingestRecord';
import '../chat-list/chatList.css';
import './newChat.css';
import { errorText } from '../../text/errorText';

export const INTRO_MAX = 500;

export interface NewChatScreenProps {
  prefillInput?: string | null;
}

type Tab = 'contact' | 'local';

/** A wallet address, or a valid name ending in ".qiv": what the wallet chat flow takes. */
function isWalletTarget(input: string): boolean {
  const t = input.trim();
  return isWalletAddress(t) || (t.toLowerCase().endsWith('.qiv') && isValidQivName(t));
}

function SuggestionRow({ item, onPick }: { item: Suggested; onPick: () => void }) {
  return (
    <button type="button" className="vesk-new-chat__suggestion" onClick={onPick}>
      <span className="vesk-new-chat__orb">
        <Orb size="md" variant={item.agent ? 'agent' : 'human'} />
        {item.agent && <span className="vesk-new-chat__dot" />}
      </span>
      <span className="vesk-new-chat__suggestion-text">
        <span className="vesk-new-chat__suggestion-name">{item.name}</span>
        <span className="vesk-new-chat__suggestion-sub">{item.subtitle}</span>
      </span>
    </button>
  );
}

export function NewChatScreen({ prefillInput }: NewChatScreenProps) {
  const nav = useNav();
  const base = useRelayHttpBase();
  const walletAddress = useAuthStore((s) => s.walletAddress);
  const relayStatus = useRelayStore((s) => s.status);
  const [tab, setTab] = useState<Tab>('contact');
  const [input, setInput] = useState('');
  const [intro, setIntro] = useState('');
  const [error, setError] = useState<string | null>(null);
  const busy = useRef(false);
  const lastPrefill = useRef<string | null>(null);
  const hint = useNameHint(`${tab}\n${base}\n${input}`, () => (tab === 'contact' ? recipientPlan(base, input) : null));

  useEffect(() => {
    const value = prefillInput?.trim() ?? '';
    if (value === '' || value === lastPrefill.current) return;
    lastPrefill.current = value;
    setTab('contact');
    setInput(value);
    setError(null);
  }, [prefillInput]);

  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape' && !e.defaultPrevented) nav.navigateChat('list');
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [nav]);

  const pick = (name: string) => {
    setInput(name);
    setError(null);
  };
  const openThread = (chatId: string) => {
    useChatStore.getState().setCurrentChat(chatId);
    nav.navigateChat('thread');
  };

  const submit = async () => {
    const value = input.trim();
    if (value === '') {
      setError('Enter a value.');
      return;
    }
    const problem = tab === 'contact' ? contactInputProblem(value) : null;
    if (problem) {
      setError(problem);
      return;
    }
    if (tab === 'contact' && isWalletTarget(value)) {
      if (busy.current) return;
      busy.current = true;
      try {
        const { walletAddress: own, relayToken, deviceId } = useAuthStore.getState();
        const known = (id: string) => useChatStore.getState().chats.find((c) => c.id === id);
        const linked = await requestWalletChat(base, { walletAddress: own, relayToken, deviceId, relayStatus: useRelayStore.getState().status }, value, intro, Date.now(), known);
        const { chat } = linked;
        // Linking a chat that exists opens it as it is (name, pin, mute and unread kept).
        if (!known(chat.id)) {
          useChatStore.getState().upsertChat(chat);
          // The sender's own intro shows at once, as the relay's copy would at the next sync.
          if (linked.intro) ingestRelayRecord(chat.id, linked.intro, deviceId);
        }
        openThread(chat.id);
      } catch (e) {
        setError(errorText(e) || REQUEST_FAILED);
      } finally {
        busy.current = false;
      }
      return;
    }
    const now = Date.now();
    const id = localChatId(now);
    useChatStore.getState().upsertChat({ id, name: value, chatType: localChatType(tab, value), unreadCount: 0, lastTimestamp: now, pinned: false });
    openThread(id);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' || e.nativeEvent.isComposing || e.keyCode === 229) return;
    // A focused button keeps its own Enter (a suggestion fills the input, a tab switches).
    if (e.target instanceof HTMLButtonElement) return;
    e.preventDefault();
    void submit();
  };

  const showIntro = tab === 'contact' && isWalletTarget(input);
  const people = SUGGESTED_PEOPLE;
  const suggested = tab === 'contact' ? [...people, ...SUGGESTED_AGENTS] : people;

  return (
    <div className="vesk-new-chat vesk-screen-enter" onKeyDown={onKeyDown}>
      <header className="vesk-info__header">
        <button type="button" className="vesk-icon-btn" title="Back" aria-label="Back" onClick={() => nav.navigateChat('list')}>
          <Icon name="back" size={18} />
        </button>
        <h1>New Chat</h1>
      </header>

      <PillRow
        items={[
          { id: 'contact', label: 'Contact' },
          { id: 'local', label: 'Local' },
          { id: 'group', label: 'Group' },
          { id: 'qr', label: 'QR Scan' },
        ]}
        activeId={tab}
        onSelect={(id) => {
          if (id !== 'contact' && id !== 'local') return;
          setTab(id);
          setError(null);
        }}
      />

      <div className="vesk-new-chat__form">
        <input
          className="vesk-new-chat__input"
          name="vesk-new-chat"
          aria-label={tab === 'local' ? 'Chat name' : 'Wallet address or name'}
          placeholder={tab === 'local' ? 'Chat name…' : 'Wallet address, name.qiv, or VESK-PAIR:…'}
          value={input}
          autoFocus
          onChange={(e) => setInput(e.target.value)}
        />
        {hint && (
          <div className="vesk-new-chat__hint" role="status" data-tone={hint.tone} style={{ color: TONE_COLOURS[hint.tone] }}>
            {hint.message}
          </div>
        )}
        {error && (
          <div className="vesk-new-chat__error" role="alert">
            {error}
          </div>
        )}
        {tab === 'local' ? (
          <p className="vesk-new-chat__note">Local chats are stored only on this device.</p>
        ) : !walletAddress ? (
          <p className="vesk-new-chat__note">Connect your wallet in settings to create contact chats and claim .qiv names.</p>
        ) : relayStatus !== 'connected' ? (
          <p className="vesk-new-chat__note">Go online to establish the secure chat handshake.</p>
        ) : null}
        {showIntro && (
          <div className="vesk-new-chat__intro">
            <textarea
              rows={4}
              name="vesk-new-chat-intro"
              aria-label="Intro message"
              maxLength={INTRO_MAX}
              placeholder="Add a short intro message: it opens the chat in their list."
              value={intro}
              onChange={(e) => setIntro(e.target.value.slice(0, INTRO_MAX))}
            />
            <span className="vesk-new-chat__count">
              {intro.trim().length}/{INTRO_MAX}
            </span>
          </div>
        )}
        <button type="button" className="vesk-primary-btn" onClick={() => void submit()}>
          {tab === 'local' ? 'Create' : 'Link Chat'}
        </button>
      </div>

      <SectionHeader label="SUGGESTED" />
      <div className="vesk-new-chat__list">
        {suggested.map((item) => (
          <SuggestionRow key={item.name} item={item} onPick={() => pick(item.name)} />
        ))}
      </div>

      {tab === 'contact' && (
        <>
          <SectionHeader label="QUICK ACTIONS" />
          <div className="vesk-new-chat__list">
            {QUICK_ACTIONS.map((a) => (
              <button key={a.label} type="button" className="vesk-new-chat__suggestion" onClick={() => pick(a.label)}>
                <span className="vesk-new-chat__action-icon">
                  <Icon name={a.label === 'New Group' ? 'group' : 'network'} size={16} />
                </span>
                <span className="vesk-new-chat__suggestion-text">
                  <span className="vesk-new-chat__suggestion-name">{a.label}</span>
                  <span className="vesk-new-chat__suggestion-sub">{a.subtitle}</span>
                </span>
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}

export default NewChatScreen;
