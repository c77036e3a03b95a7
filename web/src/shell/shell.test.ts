import { describe, expect, it } from 'vitest';
import { invoke, isDesktop, listen } from './index';

describe('shell page API wrapper', () => {
  it.each([
    ['missing', undefined, false],
    ['flag false', { inDesktop: false }, false],
    ['flag truthy but not true', { inDesktop: 1 }, false],
    ['flag true', { inDesktop: true }, true],
  ])('isDesktop with %s', (_name, api, expected) => {
    (window as unknown as { __VESK_SHELL__: unknown }).__VESK_SHELL__ = api;
    expect(isDesktop()).toBe(expected);
  });

  it('reads a throwing flag as not desktop', () => {
    Object.defineProperty(window, '__VESK_SHELL__', {
      configurable: true,
      get() {
        throw new Error('boom');
      },
    });
    expect(isDesktop()).toBe(false);
    delete (window as { __VESK_SHELL__?: unknown }).__VESK_SHELL__;
  });

  it('passes invoke and listen through, and rejects without the page API', async () => {
    window.__VESK_SHELL__ = {
      inDesktop: true,
      invoke: (cmd, args) => Promise.resolve({ cmd, args }),
      listen: () => Promise.resolve(() => undefined),
      unlisten: () => Promise.resolve(),
    };
    await expect(invoke('x', { a: 1 })).resolves.toEqual({ cmd: 'x', args: { a: 1 } });
    await expect(listen('e', () => undefined)).resolves.toBeTypeOf('function');
    delete window.__VESK_SHELL__;
    await expect(invoke('x')).rejects.toThrow('not available');
  });
});
