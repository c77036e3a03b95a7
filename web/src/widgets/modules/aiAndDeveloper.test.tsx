import type { ReactElement } from 'react';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { backendApi } from '../../bridge/backendApi';
import { installFakeFetch } from '../../test/fakeFetch';
import QuickActions, { DEFAULT_ACTIONS, newAction } from './QuickActions';
import { WidgetContextMenu } from '../WidgetContextMenu';
import PromptLibrary from './PromptLibrary';
import ClipboardFormatter from './ClipboardFormatter';
import FileDrop from './FileDrop';
import ModelStatus, { LIST_LIMIT_MS, POLL_MS } from './ModelStatus';
import TokenUsage, { entryCost } from './TokenUsage';
import AiChatHistory from './AiChatHistory';
import DevConsole from './DevConsole';
import { CONSOLE_CAP, formatConsoleArgs, subscribeConsole } from '../logic/consoleFeed';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('icons a desktop without colour-emoji fonts can draw', () => {
  it.each<[string, () => ReactElement, string[]]>([
    ['the quick actions', () => <QuickActions id="quick-actions" size="medium" />, ['chat', 'lock', 'search', 'image', 'compose', 'calculator']],
    ['the formatter\'s clipboard button', () => <ClipboardFormatter id="clipboard-formatter" size="medium" />, ['clipboard']],
    ['the drop zone', () => <FileDrop id="file-drop" size="medium" />, ['inbox']],
  ])('%s are the app\'s own drawings, not emoji', (_name, widget, icons) => {
    const { container } = render(widget());
    expect([...container.querySelectorAll('svg[data-icon]')].map((i) => i.getAttribute('data-icon'))).toEqual(icons);
    expect(container.textContent).not.toMatch(/\p{Extended_Pictographic}/u);
  });
});

describe('QuickActions', () => {
  it('dispatches each default action\'s events; the search reaches a Cmd+K listener', async () => {
    const lock = vi.spyOn(backendApi, 'lockApp').mockResolvedValue(true);
    const seen: string[] = [];
    const names = ['vesk:quick-action', 'vesk:navigate', 'vesk:open-widget'];
    const onEvent = (e: Event) => seen.push(`${e.type} ${JSON.stringify((e as CustomEvent).detail)}`);
    const onKey = (e: KeyboardEvent) => seen.push(`key ${e.key} meta=${e.metaKey}`);
    names.forEach((n) => window.addEventListener(n, onEvent));
    window.addEventListener('keydown', onKey);
    try {
      render(<QuickActions id="quick-actions" size="medium" />);
      const expected: Record<string, string[]> = {
        'new-chat': ['vesk:navigate {"to":"/chat/new"}'],
        lock: [],
        search: ['key k meta=true'],
        screenshot: ['vesk:open-widget {"id":"screenshot-tool"}'],
        notes: ['vesk:open-widget {"id":"quick-notes"}'],
        calc: ['vesk:open-widget {"id":"calculator"}'],
      };
      for (const a of DEFAULT_ACTIONS) {
        seen.length = 0;
        fireEvent.click(screen.getByText(a.label));
        expect(seen, a.id).toEqual([`vesk:quick-action {"command":"${a.command}"}`, ...expected[a.id]]);
      }
      expect(lock).toHaveBeenCalledTimes(1);
    } finally {
      names.forEach((n) => window.removeEventListener(n, onEvent));
      window.removeEventListener('keydown', onKey);
    }
  });

  it('a right-click switches edit mode and nothing else: the card menu around it stays shut', () => {
    const menuItem = vi.fn();
    render(
      <WidgetContextMenu items={[{ label: 'Uninstall', onClick: menuItem }]}>
        <div data-testid="card">
          <QuickActions id="quick-actions" size="medium" />
        </div>
      </WidgetContextMenu>,
    );
    fireEvent.contextMenu(screen.getByText('Lock App'));
    expect(screen.getByText('edit mode · right-click to exit')).toBeInTheDocument();
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.contextMenu(screen.getByTestId('card')); // outside the widget the card's menu still opens
    expect(screen.getByRole('menuitem', { name: /Uninstall/ })).toBeInTheDocument();
  });

  it('adds in edit mode: a blank icon becomes "⭐", a blank label adds nothing; tiles do not run', () => {
    expect(newAction('  ', 'Deploy', 5)).toEqual({ id: 'action-5', label: 'Deploy', icon: '⭐', command: 'custom' });
    expect(newAction('🚀', '   ')).toBeNull();
    const lock = vi.spyOn(backendApi, 'lockApp').mockResolvedValue(true);
    const { container } = render(<QuickActions id="quick-actions" size="small" />);
    fireEvent.contextMenu(container.firstChild as Element);
    expect(screen.getByText('edit mode · right-click to exit')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Lock App'));
    expect(lock).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('+ add action'));
    fireEvent.change(screen.getByLabelText('Icon'), { target: { value: ' ' } });
    fireEvent.click(screen.getByText('Add'));
    expect(localStorage.getItem('vesk-widget-quickactions-quick-actions')).toBeNull();
    fireEvent.change(screen.getByLabelText('Label'), { target: { value: ' Deploy ' } });
    fireEvent.click(screen.getByText('Add'));
    fireEvent.click(screen.getByLabelText('Remove Search'));
    const saved = JSON.parse(localStorage.getItem('vesk-widget-quickactions-quick-actions')!);
    expect(saved.map((a: { label: string; icon: string }) => a.icon + a.label)).toEqual(['💬New Chat', '🔒Lock App', '📷Screenshot', '📝Notes', '🔢Calculator', '⭐Deploy']);
  });
});

describe('PromptLibrary', () => {
  it('an emptied library shows "no prompts yet" until it mounts again, then the six defaults', async () => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: vi.fn().mockResolvedValue(undefined) } });
    const first = render(<PromptLibrary id="prompt-library" size="medium" />);
    fireEvent.click(screen.getByText('Code Review'));
    expect(await screen.findByText('copied')).toBeInTheDocument();
    expect(navigator.clipboard.writeText).toHaveBeenCalledWith(expect.stringMatching(/^Review this code/));
    fireEvent.change(screen.getByPlaceholderText('search prompts'), { target: { value: ' JARGON ' } });
    expect(screen.getAllByTitle('Delete')).toHaveLength(1);
    fireEvent.change(screen.getByPlaceholderText('search prompts'), { target: { value: '' } });
    for (let i = 0; i < 6; i += 1) fireEvent.click(screen.getAllByTitle('Delete')[0]);
    expect(screen.getByText('no prompts yet')).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem('vesk-widget-prompt-library')!)).toEqual([]);
    first.unmount();
    render(<PromptLibrary id="prompt-library" size="medium" />);
    expect(screen.getAllByTitle('Delete')).toHaveLength(6);
  });
});

describe('TokenUsage', () => {
  it('prices 1000 + 1000 claude-opus tokens at $0.09, an unknown model at $0, and logs nothing without a count', () => {
    expect(entryCost({ model: 'claude-opus', prompt: 1000, completion: 1000 })).toBeCloseTo(0.09, 10);
    expect(entryCost({ model: 'mystery-7b', prompt: 5000, completion: 5000 })).toBe(0);
    localStorage.setItem('vesk-widget-token-usage', JSON.stringify([{ id: 'u-1', model: 'mystery-7b', prompt: 1500, completion: 0, ts: Date.now() }]));
    render(<TokenUsage id="token-usage" size="medium" />);
    const mystery = document.querySelector('[data-model="mystery-7b"]')!;
    expect(mystery).toHaveTextContent('1.5K · $0.00');
    expect(mystery.querySelector<HTMLElement>('[data-dot]')!.style.background).toBe('var(--vk-fg-3)');

    fireEvent.click(screen.getByTitle('Log usage'));
    fireEvent.change(screen.getByLabelText('Model'), { target: { value: 'claude-opus' } });
    fireEvent.change(screen.getByLabelText('Prompt tokens'), { target: { value: '1000' } });
    fireEvent.click(screen.getByText('Log'));
    expect(screen.getByText('Log Usage')).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText('Completion tokens'), { target: { value: '1000' } });
    fireEvent.click(screen.getByText('Log'));
    expect(document.querySelector('[data-total-cost]')).toHaveTextContent('$0.09');
    expect(document.querySelector('[data-period="Today"]')).toHaveTextContent('3.5K');
    expect(JSON.parse(localStorage.getItem('vesk-widget-token-usage')!)[0]).toMatchObject({ model: 'claude-opus', prompt: 1000, completion: 1000 });
  });
});

describe('ModelStatus', () => {
  it('reads a server that stops answering as offline within 30 s, offers a retry, and a hung test as failed', async () => {
    vi.useFakeTimers();
    let hang = false;
    const answer = (url: string) => new Response(JSON.stringify(url.endsWith('/api/tags') ? { models: [{ name: 'tiny', size: 1 }] } : { models: [] }), { status: 200 });
    // A server that accepts the request and never replies: only the time limit ends it.
    vi.stubGlobal('fetch', (input: string, init?: RequestInit) =>
      hang
        ? new Promise((_, fail) => init?.signal?.addEventListener('abort', () => fail(init.signal?.reason)))
        : Promise.resolve(answer(String(input))),
    );
    try {
      render(<ModelStatus id="model-status" size="medium" />);
      await act(async () => vi.advanceTimersByTimeAsync(0));
      expect(screen.getByText('tiny')).toBeInTheDocument();
      hang = true;
      fireEvent.click(screen.getByText('tiny'));
      await act(async () => vi.advanceTimersByTimeAsync(POLL_MS + LIST_LIMIT_MS - 1));
      expect(screen.queryByText('Ollama offline')).toBeNull();
      await act(async () => vi.advanceTimersByTimeAsync(1)); // 30 s after the last answer: the next poll gave up
      expect(screen.getByText('Ollama offline')).toBeInTheDocument();
      expect(POLL_MS + LIST_LIMIT_MS).toBeLessThanOrEqual(30_000);
      expect(screen.queryByText('testing…')).toBeNull(); // the test hung as long, and gave up too
      hang = false;
      fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
      await act(async () => vi.advanceTimersByTimeAsync(0));
      expect(screen.getByText('tiny')).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });

  const tags = { models: [{ name: 'llama3:8b', size: 4_700_000_000, digest: 'd', modified_at: new Date(Date.now() - 2 * 3_600_000).toISOString(), details: { parameter_size: '8B' } }, { name: 'tiny', size: 640_000 }] };

  it('shows the models and what is loaded; a failed /api/ps only empties the loaded set', async () => {
    let psFails = false;
    const fake = installFakeFetch({
      llm: (r) => {
        if (r.path === '/api/tags') return { body: tags };
        if (r.path === '/api/ps') return psFails ? { status: 500, body: 'x' } : { body: { models: [{ name: 'llama3:8b' }] } };
        return { body: { response: 'hi', eval_count: 7 } };
      },
    });
    const view = render(<ModelStatus id="model-status" size="medium" />);
    expect(await screen.findByText('llama3:8b')).toBeInTheDocument();
    expect(screen.getByText('4.7 GB · 8B · 2h ago')).toBeInTheDocument();
    expect(screen.getByText('640 KB')).toBeInTheDocument();
    expect(screen.getByTitle('Loaded in memory — click to test')).toHaveTextContent('llama3:8b');
    expect(screen.getByText('1 loaded')).toBeInTheDocument();
    expect(screen.getByText('2 models')).toBeInTheDocument();
    expect(fake.callsTo('llm').map((c) => c.path).sort()).toEqual(['/api/ps', '/api/tags']);
    view.unmount();

    psFails = true;
    render(<ModelStatus id="model-status" size="medium" />);
    expect(await screen.findByText('llama3:8b')).toBeInTheDocument();
    expect(screen.getByText('0 loaded')).toBeInTheDocument();
  });

  it('goes "Ollama offline" when /api/tags fails and comes back on the next good poll', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let down = true;
    installFakeFetch({ llm: (r) => (r.path === '/api/tags' ? (down ? { status: 503, body: 'down' } : { body: tags }) : { body: { models: [] } }) });
    render(<ModelStatus id="model-status" size="small" />);
    expect(await screen.findByText('Ollama offline')).toBeInTheDocument();
    expect(screen.getByText('run `ollama serve`')).toBeInTheDocument();
    down = false;
    await act(async () => vi.advanceTimersByTimeAsync(30_000));
    expect(await screen.findByText('tiny')).toBeInTheDocument();
    down = true;
    await act(async () => vi.advanceTimersByTimeAsync(30_000));
    expect(await screen.findByText('Ollama offline')).toBeInTheDocument();
  });

  it('a test without eval_count shows 0 tokens; a refused one shows "failed"', async () => {
    let generate: { status?: number; body: unknown } = { body: { response: 'hello' } };
    const fake = installFakeFetch({ llm: (r) => (r.path === '/api/tags' ? { body: tags } : r.path === '/api/ps' ? { body: { models: [] } } : generate) });
    render(<ModelStatus id="model-status" size="medium" />);
    fireEvent.click(await screen.findByText('tiny'));
    expect(await screen.findByText(/^0t · \d+ms$/)).toBeInTheDocument();
    expect(fake.callsTo('llm').find((c) => c.path === '/api/generate')!.body).toEqual({ model: 'tiny', prompt: 'Say hello in 5 words.', stream: false });
    generate = { status: 404, body: 'no model' };
    fireEvent.click(screen.getByText('llama3:8b'));
    expect(await screen.findByText('failed')).toBeInTheDocument();
  });

  it('never overlaps a pending poll', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const fake = installFakeFetch({ llm: () => new Promise(() => {}) });
    render(<ModelStatus id="model-status" size="medium" />);
    await act(async () => vi.advanceTimersByTimeAsync(95_000));
    expect(fake.callsTo('llm').filter((c) => c.path === '/api/tags')).toHaveLength(1);
  });
});

describe('AiChatHistory', () => {
  it('lists "(empty)" for a conversation without a user turn, opens one, and clears them all', () => {
    const now = Date.now();
    localStorage.setItem(
      'vesk-ai-history',
      JSON.stringify([
        { id: 'c1', model: 'llama3', startedAt: now - 5 * 60_000, turns: [{ role: 'system', content: 'be brief' }] },
        { id: 'c2', model: 'gpt-4o', startedAt: now, turns: [{ role: 'user', content: 'x'.repeat(130) }, { role: 'assistant', content: 'line 1\nline 2' }] },
        'not a conversation',
      ]),
    );
    render(<AiChatHistory id="ai-chat-history" size="medium" />);
    const rows = document.querySelectorAll('[data-conversation]');
    expect([...rows].map((r) => r.getAttribute('data-conversation'))).toEqual(['c2', 'c1']);
    expect(rows[0]).toHaveTextContent(`${'x'.repeat(120)}just now`);
    expect(rows[0]).toHaveTextContent('2 turns');
    expect(rows[1]).toHaveTextContent('(empty)5m');
    expect(rows[1]).toHaveTextContent('1 turn');
    fireEvent.click(rows[1]);
    expect(screen.getByText('SYSTEM')).toBeInTheDocument();
    fireEvent.click(screen.getByText('← back'));
    fireEvent.click(screen.getByTitle('Clear history'));
    expect(screen.getByRole('alertdialog')).toHaveTextContent('2 conversations will be deleted. This cannot be undone.');
    fireEvent.click(screen.getByText('Clear'));
    expect(localStorage.getItem('vesk-ai-history')).toBe('[]');
    expect(screen.getByText('no conversations yet')).toBeInTheDocument();
  });

  it('reads the key again on its storage event', () => {
    render(<AiChatHistory id="ai-chat-history" size="small" />);
    expect(screen.getByText('no conversations yet')).toBeInTheDocument();
    localStorage.setItem('vesk-ai-history', JSON.stringify([{ id: 'c', model: 'm', startedAt: 1, turns: [] }]));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'vesk-ai-history' }));
    });
    expect(screen.getByText('(empty)')).toBeInTheDocument();
  });
});

describe('DevConsole', () => {
  // The hooks wrap whatever the console holds at the first mount: silent stand-ins here.
  const silent = { log: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };
  beforeAll(() => Object.assign(console, silent));

  it('formats errors, objects and circular values', () => {
    const circular: Record<string, unknown> = { a: 1 };
    circular.self = circular;
    expect(formatConsoleArgs(['n =', 3, new Error('boom'), { x: [1] }, circular, null, undefined])).toBe('n = 3 boom {"x":[1]} [object Object] null undefined');
  });

  it('follows the newest line in its own list only, never scrolling the page around it', async () => {
    const intoView = vi.fn();
    Element.prototype.scrollIntoView = intoView;
    try {
      const { container } = render(<DevConsole id="dev-console" size="medium" />);
      const list = container.querySelector<HTMLElement>('[data-console-list]')!;
      Object.defineProperty(list, 'scrollHeight', { configurable: true, value: 900 });
      await act(async () => console.log('one more line'));
      expect(list.scrollTop).toBe(0); // not read in the middle of a draw
      await act(() => new Promise((frame) => requestAnimationFrame(frame)));
      expect(list.scrollTop).toBe(900);
      expect(intoView).not.toHaveBeenCalled();
    } finally {
      delete (Element.prototype as { scrollIntoView?: unknown }).scrollIntoView;
    }
  });

  it('two consoles show one buffer of 100; "clear" in one clears both; a view that logs cannot feed itself', async () => {
    const a = render(<div data-testid="a"><DevConsole id="dev-console" size="medium" /></div>);
    const b = render(<div data-testid="b"><DevConsole id="dev-console" size="medium" /></div>);
    await act(async () => {
      for (let i = 0; i < CONSOLE_CAP + 5; i += 1) console.log('line', i);
      console.warn('careful');
      console.error(new Error('bad'));
    });
    for (const root of [a.getByTestId('a'), b.getByTestId('b')]) {
      const lines = root.querySelectorAll('[data-entry]');
      expect(lines).toHaveLength(CONSOLE_CAP);
      expect([lines[0].getAttribute('data-level'), lines[0].textContent]).toEqual(['INFO', 'line 7']);
      const last = lines[CONSOLE_CAP - 1];
      expect([last.getAttribute('data-level'), last.textContent]).toEqual(['ERROR', 'bad']);
      expect(last.getAttribute('data-time')).toMatch(/^\d\d:\d\d:\d\d$/);
      expect(within(root as HTMLElement).getByText(`LIVE · ${CONSOLE_CAP}`)).toBeInTheDocument();
    }
    // A listener that logs each delivery: its own line is passed on, not recorded.
    const off = subscribeConsole(() => console.info('delivered'));
    await act(async () => {
      console.log('once');
    });
    off();
    expect(silent.info).toHaveBeenCalledWith('delivered');
    expect(silent.log).toHaveBeenCalledWith('line', 0);
    expect(a.getByTestId('a').querySelectorAll('[data-entry]')[CONSOLE_CAP - 1]).toHaveTextContent(/once$/);
    expect([...a.getByTestId('a').querySelectorAll('[data-entry]')].filter((e) => /delivered/.test(e.textContent ?? ''))).toHaveLength(0);

    await act(async () => {
      fireEvent.click(within(a.getByTestId('a')).getByText('clear'));
    });
    await waitFor(() => expect(within(b.getByTestId('b')).getByText('no logs yet · stdout idle')).toBeInTheDocument());
  });
});
