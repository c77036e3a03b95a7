// The only module that touches the page API the desktop shell injects. Its wire (the calls'
// token and kinds, the replies, the events) is the shell's, described in src/shell/page_api.h
// and checked there against the injected script; this side sees only the API below.

export interface ShellEvent {
  event: string;
  payload: unknown;
}

export type ShellEventHandler = (e: ShellEvent) => void;

export interface ShellPageApi {
  inDesktop: boolean;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: ShellEventHandler): Promise<() => void>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __VESK_SHELL__?: ShellPageApi;
  }
}

function pageApi(): ShellPageApi | undefined {
  return typeof window === 'undefined' ? undefined : window.__VESK_SHELL__;
}

/** True only inside the desktop window. A missing or broken page API reads as "not desktop". */
export function isDesktop(): boolean {
  try {
    return pageApi()?.inDesktop === true;
  } catch {
    return false;
  }
}

function requireApi(): ShellPageApi {
  const api = pageApi();
  if (!api) throw new Error('The desktop shell is not available');
  return api;
}

/** Runs a named command; rejects with the command's plain error text. */
export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return requireApi().invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/** Subscribes to a shell event; resolves to the function that ends the subscription. */
export function listen<P = unknown>(
  event: string,
  handler: (e: { event: string; payload: P }) => void,
): Promise<() => void> {
  try {
    return requireApi().listen(event, handler as ShellEventHandler);
  } catch (e) {
    return Promise.reject(e);
  }
}
