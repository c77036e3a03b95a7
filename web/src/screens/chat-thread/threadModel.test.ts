import { describe, expect, test } from 'vitest';
import type { MessageRecord } from '../../stores';
import { findLinks, linkHost, parseMessageText } from './messageText';
import { threadItems } from './threadItems';
import { HeightIndex } from './heightIndex';
import { suggestionsFor } from './suggestions';
import { bubbleCorners, dividerBefore, groupMessages, groupPosition, newMessageId, ownSenderId } from './threadModel';

const at = (y: number, mo: number, d: number, h: number, mi: number) => new Date(y, mo - 1, d, h, mi).getTime();
const m = (id: string, senderId: string, timestamp = 0): MessageRecord => ({ messageId: id, chatId: 'c', senderId, plaintext: id, timestamp, status: 'sent' });

describe('own sender id and message ids', () => {
  test.each([
    [' 0xABCdef0000000000000000000000000000000001 ', 'dev', '0xabcdef0000000000000000000000000000000001'],
    ['  ', 'dev-1', 'dev-1'],
    [null, null, 'me'],
  ])('wallet %j, device %j -> %s', (wallet, device, own) => {
    expect(ownSenderId(wallet, device)).toBe(own);
  });

  test('message ids', () => {
    expect(newMessageId(1234)).toMatch(/^msg-1234-[0-9a-z]+$/);
  });
});

describe('groups and corners', () => {
  test('a sender split by another forms three groups; positions', () => {
    const groups = groupMessages([m('1', 'a'), m('2', 'a'), m('3', 'b'), m('4', 'a')]);
    expect(groups.map((g) => g.messages.map((x) => x.messageId))).toEqual([['1', '2'], ['3'], ['4']]);
    expect([0, 1, 2].map((i) => groupPosition(i, 3))).toEqual(['first', 'middle', 'last']);
    expect(groupPosition(0, 1)).toBe('singleton');
  });

  test.each([
    ['singleton', true, [10, 10, 10, 10]],
    ['singleton', false, [10, 10, 10, 10]],
    ['first', true, [10, 10, 4, 10]],
    ['first', false, [10, 10, 10, 4]],
    ['middle', true, [10, 4, 4, 10]],
    ['middle', false, [4, 10, 10, 4]],
    ['last', true, [10, 4, 10, 10]],
    ['last', false, [4, 10, 10, 10]],
  ] as const)('%s outgoing=%s', (position, outgoing, corners) => {
    expect(bubbleCorners(position, outgoing)).toEqual(corners);
  });
});

describe('dividers', () => {
  const NOW = at(2026, 3, 10, 12, 0);
  const labels = (messages: MessageRecord[]) => {
    const groups = groupMessages(messages);
    return groups.map((_, i) => dividerBefore(groups, i, NOW)?.kind ?? null);
  };

  test('23:58 then a reply at 00:03 the next day: a date divider, no time line', () => {
    expect(labels([m('1', 'a', at(2026, 3, 8, 23, 58)), m('2', 'b', at(2026, 3, 9, 0, 3))])).toEqual(['date', 'date']);
    const groups = groupMessages([m('1', 'a', at(2026, 3, 8, 23, 58)), m('2', 'b', at(2026, 3, 9, 0, 3))]);
    expect(dividerBefore(groups, 1, NOW)).toEqual({ kind: 'date', label: 'Yesterday' });
  });

  test('6 minutes apart get a time line, exactly 5 minutes none', () => {
    expect(labels([m('1', 'a', at(2026, 3, 10, 9, 0)), m('2', 'b', at(2026, 3, 10, 9, 6))])).toEqual(['date', 'time']);
    expect(labels([m('1', 'a', at(2026, 3, 10, 9, 0)), m('2', 'b', at(2026, 3, 10, 9, 5))])).toEqual(['date', null]);
  });

  test('one sender across midnight is one group with no divider inside', () => {
    expect(labels([m('1', 'a', at(2026, 3, 9, 23, 58)), m('2', 'a', at(2026, 3, 10, 0, 3))])).toEqual(['date']);
  });
});

describe('message text and links', () => {
  test('two fences with inline code between them', () => {
    expect(parseMessageText('```js\na()\n```then `x` done```\nb\n```').map((p) => p.kind)).toEqual([
      'code-block',
      'text',
      'inline-code',
      'text',
      'code-block',
    ]);
    expect(parseMessageText('```js\na()\n```')[0]).toEqual({ kind: 'code-block', language: 'js', code: 'a()' });
  });

  test('an unterminated fence is plain text, with inline code where single backticks pair up', () => {
    expect(parseMessageText('run `npm ci` then ```unclosed')).toEqual([
      { kind: 'text', text: 'run ' },
      { kind: 'inline-code', text: 'npm ci' },
      { kind: 'text', text: ' then ```unclosed' },
    ]);
    expect(parseMessageText('```js\nconst `a` = 1').map((p) => p.kind)).toEqual(['text', 'inline-code', 'text']);
  });

  test('links: the comma belongs to the first address; repeats give repeated cards', () => {
    const links = findLinks('see https://a.example/x, then https://a.example/x and <https://b.example/>');
    expect(links).toEqual(['https://a.example/x,', 'https://a.example/x', 'https://b.example/']);
    expect(links.slice(0, 2).map(linkHost)).toEqual(['a.example', 'a.example']);
    expect(linkHost('http://')).toBe('http://');
  });
});

describe('suggestions', () => {
  test.each([
    ['/s', ['/summarize']],
    ['/', ['/plan', '/summarize', '/analyze', '/test', '/report']],
    ['/plan x', []],
    ['hi @qw', ['@Qwen']],
    ['@', ['@Cortex', '@Ollama', '@Qwen']],
    ['a@q', []],
    ['@qwen there', []],
  ])('%j suggests %j', (text, labels) => {
    expect(suggestionsFor(text).map((s) => s.label)).toEqual(labels);
  });

  test('choosing replaces from the at sign on', () => {
    expect(suggestionsFor('ask @co')[0].apply).toBe('ask @Cortex ');
    expect(suggestionsFor('/su')[0].apply).toBe('/summarize ');
  });
});

describe('thread items for the windowed list', () => {
  test('dividers become items before their group; group ends are marked', () => {
    const at0 = new Date(2026, 2, 10, 9, 0).getTime();
    const items = threadItems(groupMessages([m('1', 'a', at0), m('2', 'a', at0 + 1000), m('3', 'b', at0 + 400_000)]), at0);
    expect(items.map((i) => (i.kind === 'message' ? `${i.key}${i.groupEnd ? '|' : ''}` : i.kind))).toEqual(['date', '1', '2|', 'time', '3|']);
  });

  test.each([
    [-5, 0],
    [0, 0],
    [9, 0],
    [10, 1],
    [25, 1],
    [30, 2],
    [1000, 3],
  ])('the item at %i is %i', (y, index) => {
    expect(new HeightIndex(Float64Array.from([10, 20, 30, 5])).at(y)).toBe(index);
  });

  test('tops, totals and the item at an offset follow every height written, empty items included', () => {
    // A fixed pseudo-random walk, checked against plain sums after each write.
    let seed = 7;
    const next = (n: number) => (seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648) % n;
    const sizes = Array.from({ length: 37 }, () => next(4) * 10);
    const index = new HeightIndex(Float64Array.from(sizes));
    for (let round = 0; round < 60; round += 1) {
      const i = next(sizes.length);
      sizes[i] = next(5) * 7;
      index.set(i, sizes[i]);
      const tops = sizes.map((_, k) => sizes.slice(0, k).reduce((a, b) => a + b, 0));
      const total = sizes.reduce((a, b) => a + b, 0);
      expect(index.total).toBe(total);
      expect(tops.map((_, k) => index.top(k))).toEqual(tops);
      expect(index.top(sizes.length)).toBe(total);
      for (const y of [0, next(total + 1), total, total + 50]) {
        const last = tops.reduce((found, t, k) => (t <= y ? k : found), 0);
        expect(index.at(y), `y ${y}`).toBe(last);
      }
    }
  });
});
