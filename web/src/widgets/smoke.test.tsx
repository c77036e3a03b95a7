// Every id at every size, with every command and request failing: no widget may reach its
// boundary, and unmounting must leave no timer or listener behind.
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import type { WidgetSize } from './catalogue';
import { widgetRegistry } from './registry';
import { WidgetRenderer } from './WidgetRenderer';

const SIZES: WidgetSize[] = ['small', 'medium', 'large'];

function countListeners(target: EventTarget) {
  const live = new Map<string, number>();
  const add = target.addEventListener.bind(target);
  const remove = target.removeEventListener.bind(target);
  const key = (type: string, fn: unknown, opts: unknown) => {
    const capture = typeof opts === 'boolean' ? opts : !!(opts as { capture?: boolean } | undefined)?.capture;
    return JSON.stringify([type, capture]) + String(ids.get(fn) ?? ids.set(fn, ids.size).get(fn));
  };
  const ids = new Map<unknown, number>();
  vi.spyOn(target, 'addEventListener').mockImplementation((type, fn, opts) => {
    const k = key(type, fn, opts);
    live.set(k, (live.get(k) ?? 0) + 1);
    add(type, fn, opts);
  });
  vi.spyOn(target, 'removeEventListener').mockImplementation((type, fn, opts) => {
    const k = key(type, fn, opts);
    if (live.has(k)) live.set(k, Math.max(0, live.get(k)! - 1));
    remove(type, fn, opts);
  });
  return () => [...live].filter(([, n]) => n > 0).map(([k]) => k);
}

describe('every widget id at every size, with everything failing', () => {
  beforeEach(async () => {
    // Loaded up front, so the mounts below resolve their modules within a few ticks.
    await Promise.all([...new Set(widgetRegistry.values())].map((r) => r.load()));
    vi.useFakeTimers();
    installFakeShell({});
    vi.spyOn(globalThis, 'fetch').mockRejectedValue(new TypeError('Failed to fetch'));
  });
  afterEach(() => vi.useRealTimers());

  it('mounts, fails softly, and cleans up', async () => {
    expect(widgetRegistry.size).toBe(68);
    const crash = vi.spyOn(console, 'error');
    render(<div />).unmount(); // React's own document listeners come with the first root
    for (const id of widgetRegistry.keys()) {
      for (const size of SIZES) {
        const leftOnWindow = countListeners(window);
        const leftOnDocument = countListeners(document);
        const timersBefore = vi.getTimerCount();
        const { container, unmount } = render(<WidgetRenderer id={id} size={size} />);
        for (let i = 0; i < 5; i += 1) await act(async () => {});
        await act(async () => vi.advanceTimersByTime(11_000)); // past every widget's first refresh
        expect(container.textContent, `${id} ${size}`).not.toContain('Widget crashed');
        unmount();
        expect(vi.getTimerCount(), `${id} ${size} timers`).toBe(timersBefore);
        expect(leftOnWindow(), `${id} ${size} window listeners`).toEqual([]);
        expect(leftOnDocument(), `${id} ${size} document listeners`).toEqual([]);
        vi.mocked(window.addEventListener).mockRestore();
        vi.mocked(window.removeEventListener).mockRestore();
        vi.mocked(document.addEventListener).mockRestore();
        vi.mocked(document.removeEventListener).mockRestore();
      }
    }
    expect(crash.mock.calls.filter((c) => String(c[0]).includes('[WidgetRenderer]'))).toEqual([]);
  }, 300_000);
});
