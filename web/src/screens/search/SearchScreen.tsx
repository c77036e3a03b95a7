import { useEffect, useMemo, useState } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { Icon } from '../../components/Icon';
import { SearchBar } from '../../components/SearchBar';
import { useNav } from '../../frame/nav';
import { isValidQivName, qivQueryPlan, useNameHint, useRelayHttpBase } from '../../names';
import { useChatStore } from '../../stores';
import { NameHintPanel } from '../chat-list/NameHintPanel';
import { searchTime } from '../chat-list/chatTime';
import { SEARCH_MIN_CHARS, countLine, groupResults, searchMessages, snippetOf } from './searchMessages';
import '../chat-list/chatList.css';
import './search.css';
import { BidiText, bidiParts } from '../../components/BidiText';

export function SearchScreen() {
  const nav = useNav();
  const messages = useChatStore((s) => s.messages);
  // The map is changed in place; its revision says when.
  const revision = useChatStore((s) => s.messagesRevision);
  const chats = useChatStore((s) => s.chats);
  const base = useRelayHttpBase();
  const [query, setQuery] = useState('');
  const hint = useNameHint(`${base}\n${query}`, () => qivQueryPlan(base, query));
  const results = useMemo(() => searchMessages(messages, chats, query), [messages, revision, chats, query]);
  const groups = useMemo(() => groupResults(results), [results]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !e.defaultPrevented) nav.navigateChat('list');
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [nav]);

  const open = (chatId: string) => {
    useChatStore.getState().setCurrentChat(chatId);
    nav.navigateChat('thread');
  };
  const short = query.trim().length < SEARCH_MIN_CHARS;

  return (
    <div className="vesk-search vesk-screen-enter">
      <header className="vesk-info__header">
        <button type="button" className="vesk-icon-btn" title="Back" aria-label="Back" onClick={() => nav.navigateChat('list')}>
          <Icon name="back" size={18} />
        </button>
        <h1>Search Messages</h1>
      </header>
      <SearchBar value={query} onChange={setQuery} name="vesk-message-search" placeholder="Search your messages..." />
      {hint && (
        <NameHintPanel hint={hint} canOpen={isValidQivName(query.trim())} onOpen={() => nav.navigateChat('new', { newChatInput: query.trim() })} />
      )}
      {short ? (
        <EmptyState title="Search your messages" subtitle="Type at least 2 characters to search across all chats" icon="search" />
      ) : results.length === 0 ? (
        <p className="vesk-chat-list__none">No messages matching “{query}”</p>
      ) : (
        <>
          <div className="vesk-search__count">{countLine(results.length)}</div>
          {groups.map((g) => (
            <section key={g.chatId} className="vesk-search__group">
              <h2>
                <BidiText text={g.chatName} /> ({g.results.length})
              </h2>
              {g.results.map(({ message }) => {
                const s = snippetOf(message.plaintext, query);
                return (
                  <button key={message.messageId} type="button" className="vesk-search__row" onClick={() => open(message.chatId)}>
                    <span className="vesk-search__meta">
                      <span className="vesk-search__sender"><BidiText text={message.senderId} /></span>
                      <span>{searchTime(message.timestamp)}</span>
                    </span>
                    <bdi className="vesk-search__snippet">
                      {bidiParts(s.before)}
                      <mark className="vesk-match">{bidiParts(s.match)}</mark>
                      {bidiParts(s.after)}
                    </bdi>
                  </button>
                );
              })}
            </section>
          ))}
        </>
      )}
    </div>
  );
}

export default SearchScreen;
