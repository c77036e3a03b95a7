import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { WidgetCatalogueEntry } from './catalogue';
import { widgetRegistry, type WidgetModule, type WidgetProps, type WidgetRegistration } from './registry';
import { Suspense } from 'react';
import { FAILED_MODULE_HOLD_MS, preloadWidget } from './lazyWidget';
import { useStripForm } from './kit';
import { LoadedWidget, WidgetErrorBoundary, WidgetRenderer, type WidgetZone } from './WidgetRenderer';

// A catalogue entry switched to the preview tier, to show the badge.
vi.mock('./catalogue', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./catalogue')>();
  const demo: WidgetCatalogueEntry = { ...actual.widgetCatalogue[0], id: 'probe-demo', tier: 'demo' };
  return { ...actual, getWidgetMeta: (id: string) => (id === 'probe-demo' ? demo : actual.getWidgetMeta(id)) };
});

// Real widgets are not what these tests look at: every registered id mounts a probe.
vi.mock('./registry', async (orig) => (await import('../test/probeWidgets')).probeRegistry(orig));

const registry = widgetRegistry as Map<string, WidgetRegistration>;

function inject(id: string, load: () => Promise<WidgetModule>) {
  registry.set(id, { component: `Probe_${id}`, load });
}

const moduleOf = (C: (p: WidgetProps) => React.ReactNode): WidgetModule => ({ default: C });

describe('WidgetRenderer', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
  afterEach(() => {
    for (const id of [...registry.keys()]) if (id.startsWith('probe')) registry.delete(id);
  });

  it('shows the not-found line inside the frame of each zone', () => {
    const zones: WidgetZone[] = ['mobile', 'strip', 'compact', 'dock', 'board'];
    for (const zone of zones) {
      const { container, unmount } = render(<WidgetRenderer id="no-such-widget" zone={zone} />);
      const frame = container.querySelector(`[data-widget-zone="${zone}"]`);
      expect(frame, zone).toHaveClass('cyber-scroll');
      expect(frame).toHaveTextContent('Widget "no-such-widget" not found in registry');
      unmount();
    }
    const { container } = render(<WidgetRenderer id="x" />);
    expect(container.querySelector('[data-widget-zone="board"]')).not.toBeNull();
  });

  it('mounts an alias without the badge and a preview entry with it, passing id and size only', async () => {
    const seen: unknown[] = [];
    inject('probe-demo', async () => moduleOf((p) => (seen.push(p), <span>demo body</span>)));
    render(<WidgetRenderer id="probe-demo" size="small" zone="strip" />);
    expect(await screen.findByText('demo body')).toBeInTheDocument();
    expect(screen.getByText('Coming Soon')).toBeInTheDocument();
    expect(seen[0]).toEqual({ id: 'probe-demo', size: 'small' });
    const { container } = render(<WidgetRenderer id="weather" />);
    expect(await screen.findByText('WeatherBrief body')).toBeInTheDocument();
    expect(container).not.toHaveTextContent('Coming Soon');
  });

  it('tells the widget its zone: the strip form in the chat strip tile, the full form elsewhere', async () => {
    inject('probe-zone', async () =>
      moduleOf(function ZoneProbe() {
        return <span>{useStripForm() ? 'strip form' : 'full form'}</span>;
      }),
    );
    render(<WidgetRenderer id="probe-zone" size="small" zone="strip" />);
    expect(await screen.findByText('strip form')).toBeInTheDocument();
    render(<WidgetRenderer id="probe-zone" zone="board" />);
    expect(await screen.findByText('full form')).toBeInTheDocument();
  });

  it('catches a crash with and without a message, logs it, and Retry mounts afresh', async () => {
    let throwNext = true;
    let mounts = 0;
    inject('probe-crash', async () =>
      moduleOf(() => {
        mounts += 1;
        if (throwNext) throw new Error('kaput');
        return <span>recovered</span>;
      }),
    );
    inject('probe-silent', async () =>
      moduleOf(() => {
        throw new Error('');
      }),
    );
    render(
      <>
        <WidgetRenderer id="probe-crash" />
        <WidgetRenderer id="probe-silent" />
        <WidgetRenderer id="notes" />
      </>,
    );
    // The user reads what happened and what to do; the engine's text stays in the console.
    expect(await screen.findAllByText('This widget stopped on an error. Press Retry to start it again.')).toHaveLength(2);
    expect(screen.queryByText(/kaput/)).toBeNull();
    expect(screen.getAllByText('Widget crashed')).toHaveLength(2);
    expect(await screen.findByText('QuickNotes body')).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('[WidgetRenderer] Widget crash:', expect.any(Error), expect.any(String));

    const [crashRetry] = screen.getAllByRole('button', { name: 'Retry' });
    fireEvent.click(crashRetry);
    await waitFor(() => expect(screen.getAllByText('This widget stopped on an error. Press Retry to start it again.')).toHaveLength(2)); // throws again: the panel is back
    throwNext = false;
    const before = mounts;
    fireEvent.click(screen.getAllByRole('button', { name: 'Retry' })[0]);
    expect(await screen.findByText('recovered')).toBeInTheDocument();
    expect(mounts).toBeGreaterThan(before);
  });

  it('gives a strip tile a one-line crash form whose Retry acts on the widget alone', async () => {
    let throwNext = true;
    inject('probe-strip', async () =>
      moduleOf(() => {
        if (throwNext) throw new Error('bad reply');
        return <span>strip ok</span>;
      }),
    );
    const tileClick = vi.fn();
    const { container } = render(
      <div onClick={tileClick}>
        <WidgetRenderer id="probe-strip" size="small" zone="strip" />
      </div>,
    );
    const form = await screen.findByRole('alert');
    expect(form).toHaveTextContent('Widget crashed');
    expect(form).toHaveAttribute('title', 'This widget stopped on an error. Press Retry to start it again.');
    expect(container.querySelector('[data-widget-zone="strip"] svg')).toBeNull(); // no room for the large panel
    throwNext = false;
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('strip ok')).toBeInTheDocument();
    expect(tileClick).not.toHaveBeenCalled();
  });

  it('fetches a module again on Retry after its fetch failed, and keeps a loaded one', async () => {
    const load = vi.fn<() => Promise<WidgetModule>>()
      .mockRejectedValueOnce(new Error('Failed to fetch dynamically imported module'))
      .mockResolvedValue(moduleOf(() => <span>loaded now</span>));
    inject('probe-flaky', load);
    const first = render(<WidgetRenderer id="probe-flaky" />);
    expect(await screen.findByText("This widget's code could not be loaded. Press Retry; if it keeps failing, restart the app.")).toBeInTheDocument();
    expect(screen.queryByText(/dynamically imported/)).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('loaded now')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
    first.unmount();
    render(<WidgetRenderer id="probe-flaky" />);
    expect(screen.getByText('loaded now')).toBeInTheDocument(); // immediate: no placeholder, no fetch
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('fetches a failed module again when a screen boundary remounts it', async () => {
    const load = vi.fn<() => Promise<WidgetModule>>()
      .mockRejectedValueOnce(new Error('offline'))
      .mockResolvedValue(moduleOf(() => <span>back again</span>));
    inject('probe-card', load);
    const reg = registry.get('probe-card')!;
    const card = () => (
      <WidgetErrorBoundary onRetry={() => {}}>
        <Suspense fallback={null}>
          <LoadedWidget reg={reg} id="probe-card" size="medium" />
        </Suspense>
      </WidgetErrorBoundary>
    );
    const first = render(card());
    expect(await screen.findByText('This widget stopped on an error. Press Retry to start it again.')).toBeInTheDocument();
    first.unmount();
    const now = Date.now();
    vi.spyOn(Date, 'now').mockReturnValue(now + FAILED_MODULE_HOLD_MS);
    render(card());
    expect(await screen.findByText('back again')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('mounts a module fetched ahead at once, and shows a failed one its first mount meets, however late', async () => {
    const ready = vi.fn(async () => moduleOf(() => <span>fetched ahead</span>));
    inject('probe-ahead', ready);
    await preloadWidget(registry.get('probe-ahead')!);
    const { container } = render(<WidgetRenderer id="probe-ahead" />);
    expect(screen.getByText('fetched ahead')).toBeInTheDocument(); // no placeholder frame
    expect(container.querySelector('.vesk-shimmer')).toBeNull();
    expect(ready).toHaveBeenCalledTimes(1);

    const flaky = vi.fn<() => Promise<WidgetModule>>()
      .mockRejectedValueOnce(new Error('offline ahead'))
      .mockResolvedValue(moduleOf(() => <span>fetched on Retry</span>));
    inject('probe-ahead-fails', flaky);
    await preloadWidget(registry.get('probe-ahead-fails')!);
    vi.spyOn(Date, 'now').mockReturnValue(Date.now() + 10 * FAILED_MODULE_HOLD_MS); // the mount comes long after
    render(<WidgetRenderer id="probe-ahead-fails" />);
    expect(await screen.findByText('This widget stopped on an error. Press Retry to start it again.')).toBeInTheDocument();
    expect(flaky).toHaveBeenCalledTimes(1); // the failure is shown, not hidden behind a second fetch
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('fetched on Retry')).toBeInTheDocument();
    expect(flaky).toHaveBeenCalledTimes(2);
  });

  it('shows the skeleton while the module loads', async () => {
    let finish: (m: WidgetModule) => void = () => {};
    inject('probe-slow', () => new Promise<WidgetModule>((ok) => (finish = ok)));
    const { container } = render(<WidgetRenderer id="probe-slow" />);
    expect(container.querySelector('.vesk-shimmer')).not.toBeNull();
    await act(async () => finish(moduleOf(() => <span>slow body</span>)));
    expect(await screen.findByText('slow body')).toBeInTheDocument();
    expect(container.querySelector('.vesk-shimmer')).toBeNull();
  });
});
