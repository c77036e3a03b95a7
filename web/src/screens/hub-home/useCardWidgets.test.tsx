import { act, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { widgetRegistry } from '../../widgets/registry';
import { BUILD_WAIT_MS, CARD_MOUNT_SLICE_MS, useCardMounted, useCardWidgets, type CardMounts } from './useCardWidgets';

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

/** Which card starts listening only when told (as a card drawn later than the others). */
const late = { id: '', listen: () => {} };

function LateCard({ id, mounts }: { id: string; mounts: CardMounts }) {
  const [listening, setListening] = useState(false);
  late.listen = () => setListening(true);
  return listening ? <Card id={id} mounts={mounts} /> : <span data-card={id} data-mounted="no" />;
}

function Hub({ order, onRender, loadingMs = 250 }: { order: string[]; onRender?: () => void; loadingMs?: number }) {
  const { loading, built, staged, mounts } = useCardWidgets(order, loadingMs);
  onRender?.();
  return (
    <div data-loading={loading ? 'yes' : 'no'} data-staged={staged ? 'yes' : 'no'}>
      {built && order.map((id) => (id === late.id ? <LateCard key={id} id={id} mounts={mounts} /> : <Card key={id} id={id} mounts={mounts} />))}
    </div>
  );
}

const realImmediate = setImmediate;
// React's own scheduled work runs on the timers it took before they were faked.
const settle = async () => {
  for (let i = 0; i < 5; i += 1) await new Promise((done) => realImmediate(done));
};

const mountedIds = () => [...document.querySelectorAll<HTMLElement>('[data-mounted="yes"]')].map((e) => e.dataset.card);

describe('useCardWidgets', () => {
  afterEach(() => {
    vi.useRealTimers();
    renders.clear();
    late.id = '';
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
    expect(mountedIds()).toEqual([]); // no cards yet to draw them in
    await act(async () => vi.advanceTimersByTime(BUILD_WAIT_MS)); // the cards are built
    expect(mountedIds()).toEqual([]);
    await act(async () => vi.advanceTimersByTime(0)); // the next task
    expect(mountedIds()).toEqual(IDS.slice(0, 3));
    expect(document.querySelector('[data-loading]')?.getAttribute('data-loading')).toBe('yes'); // behind the placeholders
  });

  /**
   * Runs `body` in a page whose frames never come (the desktop window's web view, drawing dozens
   * of new cards, falls far behind), with `slice(cardCost)`: runs the next timer (a slice of
   * mounts, or the placeholders' end), drawing each mounted card at that cost on the clock the
   * budget reads, and answers how many mounted. Outside act(), whose queue would hold every draw
   * to its end: the budget counts draws as they happen in the page.
   */
  async function withoutFrames(body: (slice: (cardCost: number) => Promise<number>) => Promise<void>) {
    const g = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const actEnvironment = g.IS_REACT_ACT_ENVIRONMENT;
    g.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      vi.useFakeTimers();
      vi.spyOn(performance, 'now').mockImplementation(() => clock.now);
      const frames = vi.fn(() => 1);
      vi.stubGlobal('requestAnimationFrame', frames);
      vi.stubGlobal('cancelAnimationFrame', () => {});
      await body(async (cardCost) => {
        clock.cardCost = cardCost;
        const had = mountedIds().length;
        vi.advanceTimersToNextTimer();
        await settle();
        return mountedIds().length - had;
      });
    } finally {
      vi.unstubAllGlobals();
      g.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
  }

  const loading = () => document.querySelector('[data-loading]')?.getAttribute('data-loading');
  const staged = () => document.querySelector('[data-staged]')?.getAttribute('data-staged');

  it('mounts in slices of a time budget, at least one a slice, one task after another, and draws only the cards it mounts', () =>
    withoutFrames(async (slice) => {
      let hubRenders = 0;
      // Placeholders long enough that only the budget ends a slice here.
      const view = render(<Hub order={IDS} onRender={() => (hubRenders += 1)} loadingMs={CARD_MOUNT_SLICE_MS * 5} />);
      await vi.advanceTimersByTimeAsync(0); // the modules arrive
      expect(await slice(0)).toBe(0); // the cards are built, on the fallback timer
      expect(await slice(CARD_MOUNT_SLICE_MS / 3)).toBe(3); // three fit in the budget
      const before = hubRenders;
      const rendersBefore = new Map(renders);
      expect(await slice(CARD_MOUNT_SLICE_MS * 2)).toBe(1); // one that overruns it still mounts
      expect(await slice(0)).toBe(2);
      expect(mountedIds()).toEqual(IDS);
      expect(loading()).toBe('yes'); // all of it behind the placeholders, and no frame waited for
      expect(hubRenders).toBe(before); // the hub itself is not drawn again for a mount
      for (const id of IDS.slice(3)) expect(renders.get(id)).toBe(rendersBefore.get(id)! + 1); // each card once more: when it mounts
      for (const id of IDS.slice(0, 3)) expect(renders.get(id)).toBe(rendersBefore.get(id)); // and the mounted ones not at all
      expect(await slice(0)).toBe(0); // the placeholders end
      expect(loading()).toBe('no');
      expect(staged()).toBe('yes');
      await slice(0); // the frame that first shows the cards (here its fallback timer)
      expect(staged()).toBe('yes');
      await slice(0); // and the task after it
      expect(staged()).toBe('no');
      expect(vi.getTimerCount()).toBe(0); // and nothing is left running
      view.unmount();
    }));

  it('stops mounting where the placeholders end, shows the cards then, and mounts all the rest in the next task', () =>
    withoutFrames(async (slice) => {
      const view = render(<Hub order={IDS} />);
      await vi.advanceTimersByTimeAsync(0); // the modules arrive
      expect(await slice(0)).toBe(0); // the cards are built
      clock.now = 250 - CARD_MOUNT_SLICE_MS / 2; // half a budget before the placeholders end
      expect(await slice(CARD_MOUNT_SLICE_MS / 4)).toBe(2);
      expect(await slice(CARD_MOUNT_SLICE_MS / 4)).toBe(0); // their time is up: nothing more behind them
      expect(loading()).toBe('yes');
      expect(vi.getTimerCount()).toBe(1); // only the placeholders' end is left
      clock.cardCost = CARD_MOUNT_SLICE_MS / 2;
      vi.advanceTimersToNextTimer();
      expect(loading()).toBe('no'); // drawn in the timer's task
      expect(mountedIds()).toHaveLength(2);
      expect(await slice(CARD_MOUNT_SLICE_MS / 2)).toBe(4); // past the budget: no frame between them
      expect(mountedIds()).toEqual(IDS);
      expect(staged()).toBe('yes'); // before the frame that shows the cards
      expect(vi.getTimerCount()).toBe(1); // which is all that is left
      view.unmount();
    }));

  it('mounts a widget only once its card listens, and then draws it in the slice that mounts it', () =>
    withoutFrames(async (slice) => {
      late.id = IDS[0];
      const view = render(<Hub order={IDS.slice(0, 3)} />);
      await vi.advanceTimersByTimeAsync(0); // the modules arrive
      await slice(0); // the cards are built
      expect(await slice(0)).toBe(2);
      expect(mountedIds()).toEqual(IDS.slice(1, 3)); // not the card that is not listening yet
      late.listen();
      await settle();
      expect(renders.get(IDS[0])).toBe(1);
      expect(mountedIds()).toEqual(IDS.slice(1, 3)); // its first draw is without its widget
      expect(await slice(0)).toBe(1); // which the next slice mounts, and draws
      expect(renders.get(IDS[0])).toBe(2);
      expect(mountedIds()).toEqual(IDS.slice(0, 3));
      view.unmount();
    }));

  it('mounts a module that arrives once the cards show, with no frame ever coming', () =>
    withoutFrames(async (slice) => {
      const view = render(<Hub order={IDS.slice(0, 2)} />);
      await vi.advanceTimersByTimeAsync(0); // the modules arrive
      await slice(0); // the cards are built
      expect(await slice(0)).toBe(2);
      await slice(0); // the placeholders end
      expect(loading()).toBe('no');
      view.rerender(<Hub order={IDS.slice(0, 3)} />);
      await vi.advanceTimersByTimeAsync(0); // one more module arrives, and mounts in the next task
      expect(mountedIds()).toEqual(IDS.slice(0, 3));
      view.unmount();
    }));

  it('stages the cards for the frame that first shows them, and ends the staging in the task after that frame', async () => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => frames.push(run));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    const frame = () => act(async () => frames.splice(0).forEach((run) => run(0)));
    try {
      const view = render(<Hub order={IDS.slice(0, 2)} />);
      await act(async () => {}); // the modules arrive
      await frame(); // the placeholders' first frame: the cards are built
      await act(async () => vi.advanceTimersByTime(0));
      expect(staged()).toBe('yes');
      await act(async () => vi.advanceTimersByTime(250 - 1));
      expect(loading()).toBe('yes');
      await act(async () => vi.advanceTimersByTime(1)); // the placeholders end
      expect([loading(), staged()]).toEqual(['no', 'yes']);
      await frame(); // the frame that first shows the cards draws them as staged
      expect(staged()).toBe('yes');
      await act(async () => vi.advanceTimersByTime(0));
      expect(staged()).toBe('no');
      await frame();
      await act(async () => vi.advanceTimersByTime(1000));
      expect(staged()).toBe('no'); // for good
      view.unmount();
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
