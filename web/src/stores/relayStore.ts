import { create } from 'zustand';
import type { QueueItem } from './records';

export type RelayStatus = 'disconnected' | 'connecting' | 'connected' | 'reconnecting';

export interface RelayHealth {
  latencyMs: number | null;
  lastPingAt: number | null;
  failureCount: number;
}

export interface RelayFields {
  status: RelayStatus | (string & {});
  serverUrl: string | null;
  deviceId: string | null;
  syncCursor: string | null;
  lastSyncAt: number | null;
  onlinePeers: string[];
  pendingQueue: QueueItem[];
  health: RelayHealth;
  /** Why the last attempt to connect failed; cleared by a new connection and by an open socket. */
  failure: string | null;
}

export interface RelayActions {
  setStatus(status: RelayFields['status']): void;
  setFailure(reason: string | null): void;
  connect(serverUrl: string, deviceId: string): void;
  disconnect(): void;
  reconnecting(): void;
  setSyncCursor(cursor: string | null): void;
  setLastSyncAt(at: number | null): void;
  addOnlinePeer(peerId: string): void;
  removeOnlinePeer(peerId: string): void;
  setOnlinePeers(peerIds: string[]): void;
  setPeerOnline(peerId: string, online: boolean): void;
  enqueue(item: QueueItem): void;
  dequeue(queueId: string): void;
  updateQueueItemStatus(queueId: string, status: string): void;
  clearQueue(): void;
  recordPing(latencyMs: number): void;
  recordFailure(): void;
  resetHealth(): void;
}

export type RelayState = RelayFields & RelayActions;

const initialHealth = (): RelayHealth => ({ latencyMs: null, lastPingAt: null, failureCount: 0 });

export const initialRelayFields = (): RelayFields => ({
  status: 'disconnected',
  serverUrl: null,
  deviceId: null,
  syncCursor: null,
  lastSyncAt: null,
  onlinePeers: [],
  pendingQueue: [],
  health: initialHealth(),
  failure: null,
});

// Connection state is never persisted: every start begins disconnected with an empty queue.
export const useRelayStore = create<RelayState>()((set) => ({
  ...initialRelayFields(),
  setStatus: (status) => set({ status }),
  setFailure: (reason) => set({ failure: reason }),
  connect: (serverUrl, deviceId) => set({ serverUrl, deviceId, status: 'connecting', failure: null }),
  disconnect: () => set({ status: 'disconnected', onlinePeers: [], health: initialHealth(), failure: null }),
  reconnecting: () => set({ status: 'reconnecting' }),
  setSyncCursor: (cursor) => set({ syncCursor: cursor }),
  setLastSyncAt: (at) => set({ lastSyncAt: at }),
  addOnlinePeer: (peerId) => set((s) => (s.onlinePeers.includes(peerId) ? {} : { onlinePeers: [...s.onlinePeers, peerId] })),
  removeOnlinePeer: (peerId) => set((s) => ({ onlinePeers: s.onlinePeers.filter((p) => p !== peerId) })),
  setOnlinePeers: (peerIds) => set({ onlinePeers: [...new Set(peerIds)] }),
  setPeerOnline: (peerId, online) =>
    set((s) =>
      online
        ? s.onlinePeers.includes(peerId)
          ? {}
          : { onlinePeers: [...s.onlinePeers, peerId] }
        : { onlinePeers: s.onlinePeers.filter((p) => p !== peerId) },
    ),
  enqueue: (item) => set((s) => ({ pendingQueue: [...s.pendingQueue, item] })),
  dequeue: (queueId) => set((s) => ({ pendingQueue: s.pendingQueue.filter((q) => q.id !== queueId) })),
  updateQueueItemStatus: (queueId, status) =>
    set((s) => ({ pendingQueue: s.pendingQueue.map((q) => (q.id === queueId ? { ...q, status } : q)) })),
  clearQueue: () => set({ pendingQueue: [] }),
  recordPing: (latencyMs) => set({ health: { latencyMs, lastPingAt: Date.now(), failureCount: 0 } }),
  recordFailure: () => set((s) => ({ health: { ...s.health, failureCount: s.health.failureCount + 1 } })),
  resetHealth: () => set({ health: initialHealth() }),
}));

export const relayStore = useRelayStore;
