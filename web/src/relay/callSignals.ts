// Call signals through the relay: the call sessions listening for them, and the way out.
import { relayStore } from '../stores';
import { relayClient } from './liveSession';
import type { CallSignalFrame } from './relayClient';

export type CallSignalListener = (frame: CallSignalFrame) => void;
const callSignalListeners = new Set<CallSignalListener>();

export function addCallSignalListener(listener: CallSignalListener): () => void {
  callSignalListeners.add(listener);
  return () => callSignalListeners.delete(listener);
}

/** Hands a received signal to every listener; one that throws does not keep it from the others. */
export function dispatchCallSignal(frame: CallSignalFrame): void {
  for (const listener of [...callSignalListeners]) {
    try {
      listener(frame);
    } catch (error) {
      console.warn('[relay] call-signal listener failed', error);
    }
  }
}

export function emitCallSignal(chatId: string, signal: unknown): void {
  if (relayStore.getState().status !== 'connected') throw new Error('Relay not connected');
  relayClient.sendCallSignal(chatId, signal);
}
