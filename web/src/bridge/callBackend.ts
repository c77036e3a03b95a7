import { invoke, isDesktop } from '../shell';
import { webFallback } from './webFallback';

export type CommandArgs = Record<string, unknown>;

/** True inside the desktop window; false when the shell's flag is absent or cannot be read. */
export function isDesktopRuntime(): boolean {
  return isDesktop();
}

/**
 * Runs a back-end command: through the shell inside the desktop window (rejecting with the
 * command's plain error text), else through the in-page fallback (rejecting with an Error).
 * The choice is made on every call.
 */
export function callBackend<T = unknown>(cmd: string, args: CommandArgs = {}): Promise<T> {
  return (isDesktopRuntime() ? invoke<T>(cmd, args) : webFallback(cmd, args)) as Promise<T>;
}
