import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { widgetRegistry } from '../../widgets/registry';
import { CARD_MOUNT_BUDGET_LOADING_MS, CARD_MOUNT_BUDGET_MS, useCardMounted, useCardWidgets, type CardMounts } from './useCardWidgets';

vi.mock('../../widgets/registry', async (orig) => (await import('../../test/probeWidgets')).probeRegistry(orig));

// Components with modules of their own, so that each card's fetch is its own.
const IDS = ['calculator', 'kanban-board', 'totp-vault', 'pomodoro-timer', 'habit-streak', 'quick-notes'];

const renders = new Map<string, number>();
/** The clock the budget reads, and what drawing a card with its widget costs on it. */
const clock = { now: 0, cardCost: 0 };

function Card({ id, mounts }: { id: string; mounts: CardMounts }) {
  const mounted = useCardMounted(mounts, id);
  renders.set(id, (renders.get(id) ?? 0) + 1);
  if (mounted) clock.now += clock.cardCost;
  return <span data-card={id} data-mounted={mounted ? 'yes' : 'no'} />;
}

function Hub({ order, onRender }: { order: string[]; onRender?: () => void }) {
  const { loading, built, mounts } = useCardWidgets(order, 250);
  onRender?.();
  return (
    <div data-loading={loading ? 'yes' : 'no'}>
      {built && order.map((id) => (
        <Card key={id} id={id} mounts={mounts} />
      ))}
    </div>
  );
}

const realImmediate = setImmediate;

const mountedIds = () => [...document.querySelectorAll<HTMLElement>('[data-mounted="yes"]')].map((e) => e.dataset.card);

describe('useCardWidgets', () => {
  afterEach(() => {
    vi.useRealTimers();
    renders.clear();
    clock.cardCost = 0;
    clock.now = 0;
  });

  it('asks for every module in its first render, and mounts the arrived ones once the cards are built, in card order', async () => {
    vi.useFakeTimers();
    const loads = IDS.slice(0, 3).map((id) => vi.spyOn(widgetRegistry.get(id)!, 'load'));
    render(<Hub order={IDS.slice(0, 3)} />);
    for (const load of loads) expect(load).toHaveBeenCalledTimes(1);
    expect(mountedIds()).toEqual([]);
    await act(async () => {}); // the modules arrive
    expect(mountedIds()).toEqual([]); // not in the middle of a frame
    await act(async () => vi.advanceTimersByTime(100)); // the cards are built
    expect(mountedIds()).toEqual([]);
    await act(async () => vi.advanceTimersByTime(100));
    expect(mountedIds()).toEqual(IDS.slice(0, 3));
    expect(document.querySelector('[data-loading]')?.getAttribute('data-loading')).toBe('yes'); // behind the placeholders
  });

  /**
   * Runs `body` with frames that come when it says (`perFrame(cardCost)` runs the asked-for
   * frames, drawing each mounted card at that cost on the clock the budget reads, and answers how
   * many mounted), outside act(), whose queue would hold every draw to its end: the budget counts
   * draws as they happen in the page.
   */
  async function withFrames(body: (perFrame: (cardCost: number) => Promise<number>) => Promise<void>) {
    const g = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const actEnvironment = g.IS_REACT_ACT_ENVIRONMENT;
    g.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      vi.useFakeTimers();
      vi.spyOn(performance, 'now').mockImplementation(() => clock.now);
      const frames: FrameRequestCallback[] = [];
      vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => frames.push(run));
      vi.stubGlobal('cancelAnimationFrame', () => {});
      await body(async (cardCost) => {
        clock.cardCost = cardCost;
        const had = mountedIds().length;
        for (const run of frames.splice(0)) run(clock.now);
        // Until the next frame is asked for: React's own scheduled work runs on the timers it
        // took before they were faked, and the frames' fallback timer never fires.
        for (let i = 0; i < 100 && frames.length === 0 && mountedIds().length < IDS.length; i += 1) await new Promise((done) => realImmediate(done));
        return mountedIds().length - had;
      });
    } finally {
      vi.unstubAllGlobals();
      g.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
  }

  it('mounts within a time budget per frame, at least one a frame, and draws only the cards it mounts', () =>
    withFrames(async (perFrame) => {
      let hubRenders = 0;
      const view = render(<Hub order={IDS} onRender={() => (hubRenders += 1)} />);
      await vi.advanceTimersByTimeAsync(0); // the modules arrive
      expect(await perFrame(0)).toBe(0); // the cards are built
      expect(await perFrame(CARD_MOUNT_BUDGET_LOADING_MS / 3)).toBe(3); // three fit in the budget
      const before = hubRenders;
      const rendersBefore = new Map(renders);
      expect(await perFrame(CARD_MOUNT_BUDGET_LOADING_MS * 2)).toBe(1); // one that overruns it still mounts
      expect(await perFrame(0)).toBe(2);
      expect(mountedIds()).toEqual(IDS);
      expect(hubRenders).toBe(before); // the hub itself is not drawn again for a mount
      for (const id of IDS.slice(3)) expect(renders.get(id)).toBe(rendersBefore.get(id)! + 1); // each card once more: when it mounts
      for (const id of IDS.slice(0, 3)) expect(renders.get(id)).toBe(rendersBefore.get(id)); // and the mounted ones not at all
      view.unmount();
    }));

  it('stops mounting where the placeholders end, and shows the cards then, not after the next mounts', () =>
    withFrames(async (perFrame) => {
      const view = render(<Hub order={IDS} />);
      await vi.advanceTimersByTimeAsync(0); // the modules arrive
      const loading = () => document.querySelector('[data-loading]')?.getAttribute('data-loading');
      expect(await perFrame(0)).toBe(0); // the cards are built
      clock.now = 250 - CARD_MOUNT_BUDGET_LOADING_MS / 2; // half a budget before the placeholders end
      expect(await perFrame(CARD_MOUNT_BUDGET_LOADING_MS / 4)).toBe(2);
      expect(await perFrame(CARD_MOUNT_BUDGET_LOADING_MS / 4)).toBe(0); // their time is up: nothing more behind them
      expect(loading()).toBe('yes');
      vi.advanceTimersByTime(250);
      expect(loading()).toBe('no'); // drawn in the timer's task
      expect(await perFrame(CARD_MOUNT_BUDGET_MS / 2)).toBe(2); // and the mounts go on, within the shown cards' budget
      view.unmount();
    }));

  it('goes on without frames where none come: a 60 Hz frame interval apart once the cards show', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('requestAnimationFrame', () => 0); // a web view whose frames fall far behind
    vi.stubGlobal('cancelAnimationFrame', () => {});
    try {
      const view = render(<Hub order={IDS.slice(0, 2)} />);
      await act(async () => {}); // the modules arrive
      await act(async () => vi.advanceTimersByTime(17));
      expect(mountedIds()).toEqual([]); // behind the placeholders the mounts keep to the frames, or 100 ms
      await act(async () => vi.advanceTimersByTime(100)); // the cards are built
      await act(async () => vi.advanceTimersByTime(100));
      expect(mountedIds()).toEqual(IDS.slice(0, 2));
      await act(async () => vi.advanceTimersByTime(100)); // the cards show
      expect(document.querySelector('[data-loading]')?.getAttribute('data-loading')).toBe('no');
      view.rerender(<Hub order={IDS.slice(0, 3)} />);
      await act(async () => {}); // one more module arrives
      await act(async () => vi.advanceTimersByTime(17));
      expect(mountedIds()).toEqual(IDS.slice(0, 3));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('mounts nothing after it is gone', async () => {
    vi.useFakeTimers();
    const view = render(<Hub order={IDS.slice(0, 2)} />);
    view.unmount();
    await act(async () => {});
    await act(async () => vi.advanceTimersByTime(200));
    expect(mountedIds()).toEqual([]);
  });
});
