// The HTTP sync: what the relay holds for this device past the stored cursor (records,
// receipts, removals), applied in that order; the cursor goes on from there across restarts.
import { authStore, chatStore, relayStore } from '../stores';
import { syncCursorKey } from '../stores/chatStore';
import { mustRead, readDelete, readReceipt, readRelayRecord, readSyncAnswer } from './frames';
import { ingestRelayRecord } from './ingestRecord';
import { liveSession, type LiveSession } from './liveSession';
import { applyReceipt } from './receipts';
import { toHttpBase } from './relayUrl';

/** Where the stored messages of this relay and user end. */
function cursorKeyOf(live: LiveSession): string | null {
  const wallet = authStore.getState().walletAddress;
  return wallet ? syncCursorKey(toHttpBase(live.serverUrl), wallet) : null;
}

/** The sync request for this session from its stored cursor (the session check asks the same). */
export function syncRequest(live: LiveSession): { url: string; cursor: string; key: string | null } {
  const key = cursorKeyOf(live);
  const cursor = (key ? chatStore.getState().syncCursors[key] : relayStore.getState().syncCursor) ?? '0';
  const url =
    `${toHttpBase(live.serverUrl)}/api/sync/${live.deviceId}` +
    `?since=${encodeURIComponent(cursor)}&token=${encodeURIComponent(live.token)}`;
  return { url, cursor, key };
}

// The start times of the syncs still waiting for their answers. A tombstone must outlive every
// sync that began before the removal: its answer may still carry the removed record.
const syncsInFlight = new Map<symbol, number>();

function oldestSyncStart(): number {
  return Math.min(...syncsInFlight.values());
}

export async function syncFromRelay(): Promise<void> {
  const live = liveSession();
  if (!live) return;
  const { url, cursor, key } = syncRequest(live);
  const self = Symbol('sync');
  syncsInFlight.set(self, Date.now());
  let restarted = false;
  try {
    const res = await fetch(url);
    if (!res.ok) return;
    const answer = mustRead(readSyncAnswer, await res.json(), 'sync answer');
    for (const entry of answer.records) {
      const r = mustRead(readRelayRecord, entry, 'sync record');
      ingestRelayRecord(r.chatId, r.envelope, r.senderDeviceId);
    }
    for (const entry of answer.receipts) {
      const r = mustRead(readReceipt, entry, 'sync receipt');
      applyReceipt(r.chatId, r.messageId, r.status);
    }
    for (const entry of answer.tombstones) {
      const t = mustRead(readDelete, entry, 'sync tombstone');
      chatStore.getState().removeMessage(t.chatId, t.messageId);
    }
    if (answer.cursor !== null) {
      // A cursor below the one asked from means the relay's log began again (a relay that lost
      // its data): everything it holds is new to this store.
      restarted = answer.cursor < Number(cursor);
      const next = restarted ? '0' : String(answer.cursor);
      relayStore.getState().setSyncCursor(next);
      relayStore.getState().setLastSyncAt(Date.now());
      if (key) {
        // Two overlapping syncs may finish in either order: the cursor never goes back.
        const held = chatStore.getState().syncCursors[key];
        if (restarted || held === undefined || Number(held) <= answer.cursor) chatStore.getState().setSyncCursorFor(key, next);
      }
      // Everything removed before this sync began is now behind the cursor, unless an older
      // sync still to answer began before the removal.
      chatStore.getState().pruneTombstones(oldestSyncStart());
    }
  } catch (error) {
    console.warn('[relay] /api/sync failed', error);
  } finally {
    syncsInFlight.delete(self);
  }
  if (restarted) await syncFromRelay();
}
