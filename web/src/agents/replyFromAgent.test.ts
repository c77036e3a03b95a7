import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import { chatStore } from '../stores/chatStore';
import { agentRunStore } from '../stores/agentRunStore';
import { initialChatFields } from '../stores/chatStore';
import { replyFromAgent, AGENT_FAILED_TEXT } from './replyFromAgent';

const T0 = 1_760_000_000_000;
const HEALTH = {
  openclaw: { available: true, version: '1', hint: null },
  ollama: { available: true, baseUrl: 'http://127.0.0.1:11434', models: ['llama3.2:latest'], hint: null },
};

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(T0);
  chatStore.setState(initialChatFields());
  chatStore.getState().setChats([
    { id: 'ai-1', name: 'Local AI', chatType: 'ai', pinned: false, unreadCount: 0 },
    { id: 'other', name: 'Bob', chatType: 'direct', pinned: false, unreadCount: 0 },
  ]);
  agentRunStore.setState({ runs: [] });
});
afterEach(() => vi.useRealTimers());

const messagesOf = (chatId: string) => chatStore.getState().messages[chatId] ?? [];
const typingIn = (chatId: string) => chatStore.getState().typingByChatId[chatId] ?? [];

describe('replyFromAgent', () => {
  it('answers in the chat it was started for, counted unread once the user has left it', async () => {
    const pending = deferred<string>();
    installFakeShell({
      agent_health: { value: HEALTH },
      ollama_models: { value: ['llama3.2:latest'] },
      run_ollama_chat: () => pending.promise,
    });
    chatStore.getState().setCurrentChat('ai-1');
    const done = replyFromAgent('ai-1', 'Local AI', 'hello there');
    expect(typingIn('ai-1')).toEqual(['Local AI']);

    chatStore.getState().setCurrentChat('other');
    vi.setSystemTime(T0 + 1500);
    pending.resolve('  Hi!  \n');
    await done;

    const [answer] = messagesOf('ai-1');
    expect(answer).toMatchObject({ chatId: 'ai-1', senderId: 'Local AI', plaintext: 'Hi!', status: 'received', timestamp: T0 + 1500 });
    expect(answer.messageId).toMatch(new RegExp(`^agent-${T0 + 1500}-[0-9a-z]+$`));
    expect(chatStore.getState().chats.find((c) => c.id === 'ai-1')?.unreadCount).toBe(1);
    expect(typingIn('ai-1')).toEqual([]);
    expect(agentRunStore.getState().runs).toMatchObject([
      { model: 'llama3.2:latest', prompt: 'hello there', status: 'success', durationMs: 1500 },
    ]);
  });

  it('two overlapping replies: the first to finish clears typing, answers land in finishing order', async () => {
    const first = deferred<string>();
    const second = deferred<string>();
    installFakeShell({
      agent_health: { value: HEALTH },
      ollama_models: { value: ['llama3.2:latest'] },
      run_ollama_chat: (a) => (a.prompt === 'one' ? first.promise : second.promise),
    });
    // Each answer is stamped when it lands; a clock that moves keeps the two apart.
    let clock = 1_000_000;
    vi.spyOn(Date, 'now').mockImplementation(() => (clock += 1));
    const one = replyFromAgent('ai-1', 'Local AI', 'one');
    const two = replyFromAgent('ai-1', 'Local AI', 'two');
    second.resolve('answer two');
    await two;
    expect(typingIn('ai-1')).toEqual([]);
    expect(messagesOf('ai-1').map((m) => m.plaintext)).toEqual(['answer two']);
    first.resolve('answer one');
    await one;
    expect(messagesOf('ai-1').map((m) => m.plaintext)).toEqual(['answer two', 'answer one']);
    expect(agentRunStore.getState().runs.map((r) => r.prompt)).toEqual(['one', 'two']);
  });

  it('an empty answer shows the status line', async () => {
    installFakeShell({
      agent_health: { value: HEALTH },
      list_agents: { value: [] },
      ollama_models: { value: ['llama3.2:latest'] },
      run_ollama_chat: { value: ' ' },
    });
    await replyFromAgent('ai-1', 'Local AI', '/agent voice "today"');
    expect(messagesOf('ai-1')[0].plaintext).toBe('Voice request completed (llama3.2:latest).');
  });

  it('a refused run is recorded as an error', async () => {
    installFakeShell({
      agent_health: { value: HEALTH },
      list_agents: { value: [] },
      ollama_models: { value: ['llama3.2:latest'] },
      run_orchestrated_agent: { error: 'AGENT_NOT_REGISTERED: ghost' },
    });
    await replyFromAgent('ai-1', 'Local AI', '/agent run ghost "boo"');
    expect(messagesOf('ai-1')[0].plaintext).toBe(
      'Requested agent is not registered in runtime. Re-open app or re-enable default agents.',
    );
    expect(agentRunStore.getState().runs[0]).toMatchObject({ model: 'agent', status: 'error' });
  });

  it('a throw gives the fixed text, an error run and no typing left', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    installFakeShell({
      agent_health: { value: HEALTH },
      list_agents: { value: [] },
      ollama_models: { value: ['llama3.2:latest'] },
      run_ollama_chat: { error: 'Connection refused' },
    });
    await replyFromAgent('ai-1', 'Local AI', '/agent run qwen "x"');
    expect(messagesOf('ai-1')).toEqual([
      {
        messageId: `agent-err-${T0}`,
        chatId: 'ai-1',
        senderId: 'Local AI',
        plaintext: AGENT_FAILED_TEXT,
        timestamp: T0,
        status: 'received',
        replyTo: null,
      },
    ]);
    expect(log).toHaveBeenCalledWith('[ChatThreadScreen] agent run failed', 'Connection refused');
    expect(agentRunStore.getState().runs[0]).toMatchObject({ model: 'agent', status: 'error', prompt: '/agent run qwen "x"' });
    expect(typingIn('ai-1')).toEqual([]);
  });
});

describe('a reload while a reply is awaited', () => {
  it('records the run as interrupted and says so in its chat, once', async () => {
    installFakeShell({ agent_health: { value: HEALTH }, ollama_models: { value: ['llama3.2:latest'] }, run_ollama_chat: () => new Promise(() => {}) });
    void replyFromAgent('ai-1', 'Local AI', 'are you there?');
    expect(agentRunStore.getState().pendingReplies.map((r) => r.prompt)).toEqual(['are you there?']);
    // The page goes away with the answer still out; the next page loads the modules afresh.
    window.dispatchEvent(new Event('pagehide'));
    vi.resetModules();
    const chats = (await import('../stores/chatStore')).chatStore;
    const runs = (await import('../stores/agentRunStore')).agentRunStore;
    const agents = await import('./replyFromAgent');
    await vi.waitFor(() => expect(runs.getState().runs[0]).toMatchObject({ prompt: 'are you there?', status: 'interrupted', at: T0 }), 5_000);
    const answers = (chats.getState().messages['ai-1'] ?? []).filter((m) => m.senderId === 'Local AI');
    expect(answers.map((m) => [m.plaintext, m.status])).toEqual([[agents.AGENT_INTERRUPTED_TEXT, 'received']]);
    expect(runs.getState().pendingReplies).toEqual([]);
    agents.settleInterruptedReplies();
    expect(runs.getState().runs).toHaveLength(1);
  });
});
