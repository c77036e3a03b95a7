import { fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, test } from 'vitest';
import { initialChatFields } from '../../stores/chatStore';
import { useChatStore, type MessageRecord } from '../../stores';
import { renderScreen } from '../../test/renderScreen';
import { SearchScreen } from './SearchScreen';
import { countLine, searchMessages, snippetOf } from './searchMessages';

const msg = (chatId: string, i: number, plaintext: string): MessageRecord => ({
  messageId: `${chatId}-${i}`,
  chatId,
  senderId: `sender-${chatId}`,
  plaintext,
  timestamp: 1_000 + i,
  status: 'received',
});

describe('search', () => {
  test('results newest first, at most 100, "Unknown" for a chat id without a chat', () => {
    const messages = {
      a: Array.from({ length: 80 }, (_, i) => msg('a', i * 2, `Hello ${i}`)),
      orphan: Array.from({ length: 80 }, (_, i) => msg('orphan', i * 2 + 1, `say HELLO`)),
    };
    const results = searchMessages(messages, [{ id: 'a', name: 'Alpha', chatType: 'direct', pinned: false }], ' hello ');
    expect(results).toHaveLength(100);
    expect(results[0].message.messageId).toBe('orphan-159');
    expect(results[0].chatName).toBe('Unknown');
    expect(results[1].chatName).toBe('Alpha');
    expect(searchMessages(messages, [], 'h')).toEqual([]);
  });

  test('the results of a stable sort of every hit by time, newest first, cut to 100: ties in chat then list order', () => {
    // Lists out of time order, many ties, an unreadable text: what reading from the end and
    // passing over the older ones must not change.
    let seed = 7;
    const next = () => (seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648) / 2_147_483_648;
    const messages: Record<string, MessageRecord[]> = {};
    for (const chat of ['c', 'a', 'b', 'd']) {
      messages[chat] = Array.from({ length: 300 }, (_, i) => ({
        ...msg(chat, i, next() < 0.5 ? `a Needle ${i}` : `nothing ${i}`),
        timestamp: Math.floor(next() * 120),
        ...(i === 7 ? { plaintext: undefined as unknown as string } : {}),
      }));
    }
    const reference = Object.keys(messages)
      .flatMap((id) => messages[id])
      .filter((m) => typeof m.plaintext === 'string' && m.plaintext.toLowerCase().includes('needle'))
      .sort((x, y) => y.timestamp - x.timestamp)
      .slice(0, 100);
    expect(searchMessages(messages, [], 'NEEDLE').map((r) => r.message)).toEqual(reference);
    expect(searchMessages({ a: messages.a.slice(0, 20) }, [], 'needle').map((r) => r.message.messageId)).toEqual(
      messages.a.slice(0, 20).filter((m) => m.plaintext?.includes('Needle')).sort((x, y) => y.timestamp - x.timestamp).map((m) => m.messageId),
    );
  });

  test.each([
    ['a match 100 characters in', `${'x'.repeat(100)}needle${'y'.repeat(100)}`, { before: `…${'x'.repeat(30)}`, match: 'needle', after: `${'y'.repeat(60)}…` }],
    ['"İ" before the match keeps the offsets of the original text', `İstanbul needle end`, { before: 'İstanbul ', match: 'needle', after: ' end' }],
    ['a match at the start, short text', 'NEEDLE here', { before: '', match: 'NEEDLE', after: ' here' }],
    // 😀 is two code units: an even count of them before the match puts the 30-unit cut mid-pair.
    ['a cut before the match never starts inside an emoji', `${'😀'.repeat(20)}xneedle`, { before: `…${'😀'.repeat(14)}x`, match: 'needle', after: '' }],
    ['a cut after the match never ends inside an emoji', `needle${'y'.repeat(59)}${'😀'.repeat(5)}`, { before: '', match: 'needle', after: `${'y'.repeat(59)}…` }],
  ])('snippet: %s', (_why, text, expected) => {
    expect(snippetOf(text, 'needle')).toEqual(expected);
  });

  test('count line', () => {
    expect(countLine(1)).toBe('1 result found');
    expect(countLine(2)).toBe('2 results found');
  });
});

describe('SearchScreen', () => {
  beforeEach(() => {
    useChatStore.setState({
      ...initialChatFields(),
      chats: [
        { id: 'a', name: 'Alpha', chatType: 'direct', pinned: false },
        { id: 'b', name: 'Beta', chatType: 'group', pinned: false },
      ],
      messages: { a: [msg('a', 1, 'deploy went fine'), msg('a', 3, 'Deploy again')], b: [msg('b', 2, 'who deployed?')] },
    });
  });

  test('short queries, groups in order of their newest result, opening a result, Escape', () => {
    const { nav } = renderScreen(<SearchScreen />);
    const input = screen.getByPlaceholderText('Search your messages...');
    fireEvent.change(input, { target: { value: ' d ' } });
    expect(screen.getByText('Type at least 2 characters to search across all chats')).toBeInTheDocument();
    fireEvent.change(input, { target: { value: 'deploy' } });
    expect(screen.getByText('3 results found')).toBeInTheDocument();
    expect([...document.querySelectorAll('.vesk-search__group h2')].map((h) => h.textContent)).toEqual(['Alpha (2)', 'Beta (1)']);
    fireEvent.click(screen.getByText(/who/).closest('button')!);
    expect(useChatStore.getState().currentChatId).toBe('b');
    expect(nav.navigateChat).toHaveBeenCalledWith('thread');
    fireEvent.change(input, { target: { value: 'nothing here' } });
    expect(screen.getByText('No messages matching “nothing here”')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(nav.navigateChat).toHaveBeenLastCalledWith('list');
  });
});
