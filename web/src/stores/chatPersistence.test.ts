// The chat store in IndexedDB: one record for the list, one per chat's messages; what local
// storage holds today is moved over on load.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatRecord, MessageRecord } from './records';

const hidePage = () => window.dispatchEvent(new Event('pagehide'));

async function load() {
  hidePage();
  vi.resetModules();
  const [chat, auth, persistence] = await Promise.all([import('./chatStore'), import('./authStore'), import('./persistence')]);
  const store = chat.chatStore;
  await new Promise<void>((ready) => (store.persist.hasHydrated() ? ready() : store.persist.onFinishHydration(() => ready())));
  return { chat: store, auth: auth.authStore, persistence };
}

const msg = (chatId: string, n: number, over: Partial<MessageRecord> = {}): MessageRecord => ({
  messageId: `${chatId}-m${n}`,
  chatId,
  senderId: 'me',
  plaintext: `hello ${n}`,
  timestamp: n,
  status: 'sent',
  ...over,
});
const chat = (id: string): ChatRecord => ({ id, name: id, chatType: 'direct', pinned: false, unreadCount: 0 });

async function records(): Promise<Map<string, unknown>> {
  const db = await new Promise<IDBDatabase>((ok, fail) => {
    const req = indexedDB.open('vesk-stores', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('records');
    req.onsuccess = () => ok(req.result);
    req.onerror = () => fail(req.error);
  });
  const tx = db.transaction('records', 'readonly');
  const store = tx.objectStore('records');
  const [keys, values] = await Promise.all(
    [store.getAllKeys(), store.getAll()].map((r) => new Promise<unknown[]>((ok) => (r.onsuccess = () => ok(r.result as unknown[])))),
  );
  db.close();
  return new Map(keys.map((k, i) => [(k as string[]).join('/'), values[i]]));
}

async function putRecords(entries: [IDBValidKey, unknown][]) {
  const db = await new Promise<IDBDatabase>((ok) => {
    const req = indexedDB.open('vesk-stores', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('records');
    req.onsuccess = () => ok(req.result);
  });
  const tx = db.transaction('records', 'readwrite');
  for (const [key, value] of entries) tx.objectStore('records').put(value, key);
  await new Promise((ok) => (tx.oncomplete = ok));
  db.close();
}

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal('indexedDB', new IDBFactory());
});
afterEach(() => hidePage());

describe('stored forms on load', () => {
  const todays = JSON.stringify({ state: { chats: [chat('c1'), chat('c2')], messages: { c1: [msg('c1', 1)], c2: [msg('c2', 1), msg('c2', 2)] } }, version: 0 });

  it.each([
    {
      form: 'today’s single local-storage text: moved into records, then removed',
      seed: async () => localStorage.setItem('vesk-chats', todays),
      chats: ['c1', 'c2'],
      counts: { c1: 1, c2: 2 },
      after: { local: null, records: ['vesk-chats/', 'vesk-chats//order', 'vesk-chats/chats/c1', 'vesk-chats/chats/c2', 'vesk-chats/messages/c1', 'vesk-chats/messages/c2'] },
    },
    {
      form: 'a record per chat, in the order the list record gives (one without its record left out)',
      seed: () =>
        putRecords([
          [['vesk-chats', ''], { state: {}, version: 0, order: ['c2', 'gone', 'c1'] }],
          [['vesk-chats', 'chats', 'c1'], chat('c1')],
          [['vesk-chats', 'chats', 'c2'], chat('c2')],
          [['vesk-chats', 'messages', 'c1'], [msg('c1', 1)]],
        ]),
      chats: ['c2', 'c1'],
      counts: { c1: 1 },
      after: { local: null, records: ['vesk-chats/', 'vesk-chats/chats/c1', 'vesk-chats/chats/c2', 'vesk-chats/messages/c1'] },
    },
    {
      form: 'per-chat records',
      seed: () =>
        putRecords([
          [['vesk-chats', ''], { state: { chats: [chat('c9')] }, version: 0 }],
          [['vesk-chats', 'messages', 'c9'], [msg('c9', 1), msg('c9', 2), msg('c9', 3)]],
        ]),
      chats: ['c9'],
      counts: { c9: 3 },
      after: { local: null, records: ['vesk-chats/', 'vesk-chats/messages/c9'] },
    },
    {
      form: 'a chat’s list followed by the messages added since, each a record: read in order, all of them',
      seed: () =>
        putRecords([
          [['vesk-chats', ''], { state: { chats: [chat('c9')] }, version: 0 }],
          [['vesk-chats', 'messages', 'c9'], Array.from({ length: 200 }, (_, i) => msg('c9', i))],
          [['vesk-chats', 'messages', 'c9', 1], msg('c9', 201)],
          [['vesk-chats', 'messages', 'c9', 0], msg('c9', 200)],
        ]),
      chats: ['c9'],
      counts: { c9: 202 },
      first: 'c9-m0',
      last: 'c9-m201',
      after: { local: null, records: ['vesk-chats/', 'vesk-chats/messages/c9', 'vesk-chats/messages/c9/0', 'vesk-chats/messages/c9/1'] },
    },
    {
      form: 'the list in the rest’s record, written over an order record of its own: the list',
      seed: () =>
        putRecords([
          [['vesk-chats', ''], { state: { chats: [chat('c5')] }, version: 0 }],
          [['vesk-chats', '', 'order'], ['c1']],
          [['vesk-chats', 'chats', 'c1'], chat('c1')],
        ]),
      chats: ['c5'],
      counts: {},
      after: { local: null, records: ['vesk-chats/', 'vesk-chats//order', 'vesk-chats/chats/c1'] },
    },
    {
      form: 'nothing stored',
      seed: async () => undefined,
      chats: [],
      counts: {},
      after: { local: null, records: [] },
    },
    {
      form: 'a damaged local-storage text: defaults, the text kept until a change is written',
      seed: async () => localStorage.setItem('vesk-chats', '{"state":{"chats":[{'),
      chats: [],
      counts: {},
      after: { local: '{"state":{"chats":[{', records: [] },
    },
    {
      form: 'a damaged list record: defaults',
      seed: () => putRecords([[['vesk-chats', ''], 'not a record']]),
      chats: [],
      counts: {},
      after: { local: null, records: ['vesk-chats/'] },
    },
    {
      form: 'a list record of another version: defaults',
      seed: () => putRecords([[['vesk-chats', ''], { state: { chats: [chat('c1')] }, version: 3 }]]),
      chats: [],
      counts: {},
      after: { local: null, records: ['vesk-chats/'] },
    },
  ] as Array<{ form: string; seed: () => Promise<unknown>; chats: string[]; counts: Record<string, number>; first?: string; last?: string; after: { local: string | null; records: string[] } }>)('$form', async ({ seed, chats, counts, first, last, after }) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await seed();
    const s = await load();
    const state = s.chat.getState();
    expect(state.chats.map((c) => c.id)).toEqual(chats);
    expect(Object.fromEntries(Object.entries(state.messages).map(([id, list]) => [id, list.length]))).toEqual(counts);
    if (first !== undefined) expect([state.messages[chats[0]][0].messageId, state.messages[chats[0]].at(-1)!.messageId]).toEqual([first, last]);
    await s.persistence.storesWritten();
    expect(localStorage.getItem('vesk-chats')).toBe(after.local);
    expect([...(await records()).keys()].sort()).toEqual(after.records);
  });

  it('a damaged text goes once the next change is written, and what was moved reloads', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.setItem('vesk-chats', 'not json');
    const s = await load();
    s.chat.getState().upsertChat(chat('fresh'));
    await s.persistence.storesWritten();
    expect(localStorage.getItem('vesk-chats')).toBeNull();
    expect((await load()).chat.getState().chats.map((c) => c.id)).toEqual(['fresh']);
  });
});

describe('writes', () => {
  async function seeded() {
    localStorage.setItem(
      'vesk-chats',
      JSON.stringify({ state: { chats: [chat('c1'), chat('c2')], messages: { c1: [msg('c1', 1)], c2: [msg('c2', 1)] } }, version: 0 }),
    );
    const s = await load();
    await s.persistence.storesWritten();
    return s;
  }
  const putKeys = (put: { mock: { calls: unknown[][] } }) => put.mock.calls.map((c) => (c[1] as string[]).join('/'));

  it('a message writes its own chat only: its messages, and its record for the card\'s newest time', async () => {
    const s = await seeded();
    const put = vi.spyOn(IDBObjectStore.prototype, 'put');
    for (let i = 2; i < 12; i += 1) s.chat.getState().addMessage(msg('c2', i));
    await s.persistence.storesWritten();
    expect(putKeys(put).sort()).toEqual(['vesk-chats/chats/c2', 'vesk-chats/messages/c2']);
    put.mockClear();
    s.chat.getState().addMessage(msg('c1', 2, { status: 'received', senderId: 'peer' }));
    s.chat.getState().setDraft('c1', 'typing, not stored');
    await s.persistence.storesWritten();
    expect(putKeys(put).sort()).toEqual(['vesk-chats/chats/c1', 'vesk-chats/messages/c1']);
    put.mockClear();
    s.chat.getState().setTyping('c1', 'peer', true);
    await s.persistence.storesWritten();
    expect(put).not.toHaveBeenCalled();
    const reloaded = await load();
    const again = reloaded.chat.getState();
    expect(again.messages.c2).toHaveLength(11);
    expect(again.chats.find((c) => c.id === 'c1')!.unreadCount).toBe(1);
    // After a reload too (the store holds checked copies of what was read), one chat is written.
    put.mockClear();
    again.addMessage(msg('c2', 50));
    await reloaded.persistence.storesWritten();
    expect(putKeys(put).sort()).toEqual(['vesk-chats/chats/c2', 'vesk-chats/messages/c2']);
    // A removal writes its tombstone with the rest, not the order of the chats.
    put.mockClear();
    again.removeMessage('c2', 'c2-m50');
    await reloaded.persistence.storesWritten();
    expect(putKeys(put).sort()).toEqual(['vesk-chats/', 'vesk-chats/messages/c2']);
  });

  it('a long chat is kept whole in records of 64 messages: a change writes the records it touched', async () => {
    const s = await seeded();
    const put = vi.spyOn(IDBObjectStore.prototype, 'put');
    const stored = async () => [...(await records()).keys()].filter((k) => k.startsWith('vesk-chats/messages/c1'));
    s.chat.getState().setMessages('c1', Array.from({ length: 250 }, (_, i) => msg('c1', i)));
    await s.persistence.storesWritten();
    expect(await stored()).toEqual(['vesk-chats/messages/c1', 'vesk-chats/messages/c1/1', 'vesk-chats/messages/c1/2', 'vesk-chats/messages/c1/3']);
    put.mockClear();
    s.chat.getState().addMessage(msg('c1', 250));
    s.chat.getState().updateMessageStatus('c1', 'c1-m250', 'delivered');
    await s.persistence.storesWritten();
    expect(putKeys(put).sort()).toEqual(['vesk-chats/chats/c1', 'vesk-chats/messages/c1/3']);
    put.mockClear();
    s.chat.getState().updateMessageStatus('c1', 'c1-m5', 'read');
    await s.persistence.storesWritten();
    expect(putKeys(put)).toEqual(['vesk-chats/messages/c1']);

    // The newest removed, and then the only one of the last record: each stays removed.
    s.chat.getState().addMessage(msg('c1', 251));
    await s.persistence.storesWritten();
    s.chat.getState().removeMessage('c1', 'c1-m251');
    await s.persistence.storesWritten();
    let again = (await load()).chat.getState().messages.c1;
    expect([again.length, again[0].messageId, again.at(-1)!.messageId, again.at(-1)!.status, again[5].status]).toEqual([251, 'c1-m0', 'c1-m250', 'delivered', 'read']);
    const reloaded = await load();
    for (let i = 252; i < 258; i += 1) reloaded.chat.getState().addMessage(msg('c1', i));
    await reloaded.persistence.storesWritten();
    expect(await stored()).toContain('vesk-chats/messages/c1/4');
    reloaded.chat.getState().removeMessage('c1', 'c1-m257');
    await reloaded.persistence.storesWritten();
    expect(await stored()).not.toContain('vesk-chats/messages/c1/4');
    again = (await load()).chat.getState().messages.c1;
    expect([again.length, again.at(-1)!.messageId]).toEqual([256, 'c1-m256']);
  });

  it('a chat’s messages dropped from the store take their records after the list with them', async () => {
    const s = await seeded();
    s.chat.getState().setMessages('c1', Array.from({ length: 100 }, (_, i) => msg('c1', i)));
    await s.persistence.storesWritten();
    s.chat.getState().addMessage(msg('c1', 100));
    await s.persistence.storesWritten();
    expect([...(await records()).keys()]).toContain('vesk-chats/messages/c1/1');
    const { c1: _dropped, ...rest } = s.chat.getState().messages;
    s.chat.setState({ messages: rest });
    await s.persistence.storesWritten();
    expect([...(await records()).keys()].filter((k) => k.startsWith('vesk-chats/messages/c1'))).toEqual([]);
  });

  it('a change of one chat writes its record; a chat added or removed the order as well, and nothing else', async () => {
    const s = await seeded();
    const put = vi.spyOn(IDBObjectStore.prototype, 'put');
    s.chat.getState().pinChat('c2', true);
    await s.persistence.storesWritten();
    expect(putKeys(put)).toEqual(['vesk-chats/chats/c2']);
    put.mockClear();
    s.chat.getState().upsertChat(chat('c3'));
    s.chat.getState().removeChat('c1');
    await s.persistence.storesWritten();
    expect(putKeys(put).sort()).toEqual(['vesk-chats//order', 'vesk-chats/chats/c3']);
    expect([...(await records()).keys()].filter((k) => k.startsWith('vesk-chats/chats/'))).toEqual(['vesk-chats/chats/c2', 'vesk-chats/chats/c3']);
    const again = (await load()).chat.getState().chats;
    expect(again.map((c) => [c.id, c.pinned])).toEqual([
      ['c2', true],
      ['c3', false],
    ]);
  });

  it('a list stored whole in the list record gets a record per chat with the next change', async () => {
    await putRecords([
      [['vesk-chats', ''], { state: { chats: [chat('c1'), chat('c2')], syncCursors: { r: '5' } }, version: 0 }],
      [['vesk-chats', 'messages', 'c1'], [msg('c1', 1)]],
    ]);
    const s = await load();
    s.chat.getState().setSyncCursorFor('r', '6');
    await s.persistence.storesWritten();
    const stored = await records();
    expect(stored.get('vesk-chats/')).toEqual({ state: { syncCursors: { r: '6' } }, version: 0 });
    expect(stored.get('vesk-chats//order')).toEqual(['c1', 'c2']);
    expect([...stored.keys()].sort()).toEqual(['vesk-chats/', 'vesk-chats//order', 'vesk-chats/chats/c1', 'vesk-chats/chats/c2', 'vesk-chats/messages/c1']);
    const again = (await load()).chat.getState();
    expect([again.chats.map((c) => c.id), again.syncCursors, again.messages.c1.length]).toEqual([['c1', 'c2'], { r: '6' }, 1]);
  });

  it('a chat added to a list kept in the rest’s record writes that record without it, so the list reloads with the chat', async () => {
    await putRecords([[['vesk-chats', ''], { state: { chats: [chat('c1')] }, version: 0 }]]);
    const s = await load();
    s.chat.getState().upsertChat(chat('c2'));
    await s.persistence.storesWritten();
    expect((await records()).get('vesk-chats/')).toEqual({ state: {}, version: 0 });
    expect((await load()).chat.getState().chats.map((c) => c.id)).toEqual(['c1', 'c2']);
  });

  it('a change made before the stored copy was read does not overwrite it', async () => {
    await seeded();
    hidePage();
    vi.resetModules();
    const { chatStore } = await import('./chatStore');
    const persistence = await import('./persistence');
    expect(chatStore.persist.hasHydrated()).toBe(false);
    chatStore.getState().setChats([]);
    await new Promise<void>((ready) => chatStore.persist.onFinishHydration(() => ready()));
    await persistence.storesWritten();
    expect(chatStore.getState().chats.map((c) => c.id)).toEqual(['c1', 'c2']);
    expect([...(await records()).keys()]).toContain('vesk-chats/messages/c2');
  });

  it('a refused write is reported once and leaves the last good copy whole; the next write carries it', async () => {
    const s = await seeded();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const refused = vi.fn();
    s.persistence.onStorageRefused(refused);
    const realPut = IDBObjectStore.prototype.put;
    const put = vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (this: IDBObjectStore, value, key) {
      if ((key as string[])[2] === 'c2') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return realPut.call(this, value, key);
    });
    s.chat.getState().upsertChat(chat('c3'));
    s.chat.getState().addMessage(msg('c2', 2));
    await s.persistence.storesWritten();
    s.chat.getState().addMessage(msg('c2', 3));
    await s.persistence.storesWritten();
    expect(refused).toHaveBeenCalledTimes(1);
    expect(s.chat.getState().messages.c2).toHaveLength(3);
    const before = await records();
    expect(before.get('vesk-chats//order')).toEqual(['c1', 'c2']);
    expect(before.has('vesk-chats/chats/c3')).toBe(false);
    expect(before.get('vesk-chats/messages/c2')).toHaveLength(1);

    put.mockRestore();
    s.chat.getState().addMessage(msg('c1', 2));
    await s.persistence.storesWritten();
    const again = (await load()).chat.getState();
    expect(again.chats.map((c) => c.id)).toEqual(['c1', 'c2', 'c3']);
    expect([again.messages.c1.length, again.messages.c2.length]).toEqual([2, 3]);
  });

  it('sign-out removes every chat record', async () => {
    const s = await seeded();
    s.auth.getState().logout();
    await s.persistence.storesWritten();
    expect([...(await records()).keys()]).toEqual(['vesk-chats/', 'vesk-chats//order']);
    expect((await load()).chat.getState().chats).toEqual([]);
  });
});
