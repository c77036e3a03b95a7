import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../test/fakeShell';
import { openLink, readJson, serviceUrl, usePoll, writeJson, type Poll, type PollOptions } from './index';

function Probe<T>({ fn, ms, out, options }: { fn: () => Promise<T>; ms: number | null; out: { current?: Poll<T> }; options?: PollOptions }) {
  out.current = usePoll(fn, ms, options);
  return null;
}

describe('usePoll', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('calls at mount and every ms, never with two calls in flight', async () => {
    const pending: Array<(v: number) => void> = [];
    let inFlight = 0;
    let most = 0;
    const fn = vi.fn(
      () =>
        new Promise<number>((ok) => {
          inFlight += 1;
          most = Math.max(most, inFlight);
          pending.push((v) => {
            inFlight -= 1;
            ok(v);
          });
        }),
    );
    const out: { current?: Poll<number> } = {};
    render(<Probe fn={fn} ms={1000} out={out} />);
    expect(fn).toHaveBeenCalledTimes(1);
    expect(out.current?.loading).toBe(true);
    await act(async () => vi.advanceTimersByTime(5000)); // five ticks while the first call hangs
    expect(fn).toHaveBeenCalledTimes(1);
    await act(async () => pending.shift()!(7));
    expect(out.current).toMatchObject({ data: 7, loading: false, error: null });
    await act(async () => vi.advanceTimersByTime(1000));
    expect(fn).toHaveBeenCalledTimes(2);
    expect(most).toBe(1);
  });

  it('keeps the last answer on failure, re-reads on refresh after a pending call, and drops answers after unmount', async () => {
    const answers: Array<{ ok: (v: string) => void; fail: (e: unknown) => void }> = [];
    const fn = vi.fn(() => new Promise<string>((ok, fail) => answers.push({ ok, fail })));
    const out: { current?: Poll<string> } = {};
    const { unmount } = render(<Probe fn={fn} ms={3000} out={out} />);
    await act(async () => answers[0].ok('first'));
    await act(async () => vi.advanceTimersByTime(3000));
    await act(async () => answers[1].fail('docker: not found'));
    expect(out.current).toMatchObject({ data: 'first', error: 'docker: not found' });
    await act(async () => vi.advanceTimersByTime(3000));
    act(() => out.current!.refresh()); // asked while the third call is pending: runs right after it
    expect(fn).toHaveBeenCalledTimes(3);
    await act(async () => answers[2].ok('second'));
    expect(fn).toHaveBeenCalledTimes(4);
    const seen = out.current;
    unmount();
    await act(async () => answers[3].ok('late'));
    expect(out.current).toBe(seen);
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(fn).toHaveBeenCalledTimes(4);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('waits while disabled, starts again at once on a new key dropping the old answer, and forgets on reset', async () => {
    const answers: Array<{ key: string; ok: (v: string) => void }> = [];
    let current = 'a';
    const fn = vi.fn(() => new Promise<string>((ok) => answers.push({ key: current, ok })));
    const out: { current?: Poll<string> } = {};
    const { rerender } = render(<Probe fn={fn} ms={1000} out={out} options={{ enabled: false, key: 'a' }} />);
    await act(async () => vi.advanceTimersByTime(5000));
    expect(fn).not.toHaveBeenCalled();
    expect(out.current).toMatchObject({ loading: false, busy: false, data: undefined });
    rerender(<Probe fn={fn} ms={1000} out={out} options={{ enabled: true, key: 'a' }} />);
    expect(fn).toHaveBeenCalledTimes(1);
    expect(out.current?.busy).toBe(true);
    current = 'b';
    rerender(<Probe fn={fn} ms={1000} out={out} options={{ enabled: true, key: 'b' }} />); // the first call still hangs
    expect(fn).toHaveBeenCalledTimes(2);
    await act(async () => answers[1].ok('for b'));
    expect(out.current).toMatchObject({ data: 'for b', busy: false, loading: false });
    await act(async () => answers[0].ok('for a, late'));
    expect(out.current?.data).toBe('for b');
    act(() => out.current!.reset());
    expect(out.current).toMatchObject({ data: undefined, error: null, busy: false });
  });
});

describe('storage, links and service URLs', () => {
  it('reads the fallback for missing, unreadable and refused values, and ignores refused writes', () => {
    const isList = (v: unknown): v is string[] => Array.isArray(v) && v.every((x) => typeof x === 'string');
    localStorage.setItem('bad', '{oops');
    localStorage.setItem('wrong', '{"a":1}');
    writeJson('good', ['a', 'b']);
    expect(readJson('missing', [], isList)).toEqual([]);
    expect(readJson('bad', ['x'])).toEqual(['x']);
    expect(readJson('wrong', [], isList)).toEqual([]);
    expect(readJson('good', [], isList)).toEqual(['a', 'b']);
    const quota = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => writeJson('good', ['c'])).not.toThrow();
    quota.mockRestore();
    expect(readJson('good', [], isList)).toEqual(['a', 'b']);
  });

  it('opens only http(s) links, through open_external_url', async () => {
    const shell = installFakeShell({ open_external_url: { value: true } });
    const cases: Array<[string, boolean]> = [
      ['https://example.com/a?b=1', true],
      ['http://127.0.0.1:8080/', true],
      ['javascript:alert(1)', false],
      ['file:///etc/passwd', false],
      ['data:text/html,<b>x</b>', false],
      ['//example.com/x', false],
      ['not a url', false],
    ];
    for (const [url, opened] of cases) expect(await openLink(url), url).toBe(opened);
    expect(shell.callsOf('open_external_url')).toEqual([{ url: 'https://example.com/a?b=1' }, { url: 'http://127.0.0.1:8080/' }]);
    shell.table.open_external_url = { error: 'refused' };
    expect(await openLink('https://example.com/')).toBe(false);
  });

  it('builds service URLs from origins.json', () => {
    expect(serviceUrl('publicIp', '/?format=json')).toBe('https://api.ipify.org/?format=json');
    expect(serviceUrl('weather', 'v1/forecast')).toBe('https://api.open-meteo.com/v1/forecast');
    expect(() => serviceUrl('nope', '/')).toThrow();
    expect(() => serviceUrl('google', '/')).toThrow();
  });
});
