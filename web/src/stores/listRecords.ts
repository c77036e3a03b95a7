// The list field of a store kept in records (the chat list): one record per item, under its
// `id`, and the ids in order in a record of their own.
import { isRecord } from './storedShape';

/** The list field's items as stored: each its own record, their ids in the order record. */
export interface StoredList {
  /** The in-memory list last written (its items compared by identity). */
  items: readonly unknown[];
  ids: readonly string[];
  /** Each item's record: the in-memory item it was written from. */
  byId: Map<string, unknown>;
}

export const itemId = (item: unknown): string => String(isRecord(item) ? item.id : item);

/** The item records to write for a changed list, and its ids when their order changed (null when not). */
export function listChanges(before: StoredList | null, items: readonly unknown[]): { puts: unknown[]; drops: string[]; ids: string[] | null } {
  const puts: unknown[] = [];
  // Mostly one item was replaced where it stood: no order to write, nothing to look up.
  if (before !== null && items.length === before.ids.length) {
    let i = 0;
    for (; i < items.length && itemId(items[i]) === before.ids[i]; i += 1) if (items[i] !== before.items[i]) puts.push(items[i]);
    if (i === items.length) return { puts, drops: [], ids: null };
    puts.length = 0;
  }
  const ids = items.map(itemId);
  for (const item of items) if (before?.byId.get(itemId(item)) !== item) puts.push(item);
  const now = new Set(ids);
  const drops = before === null ? [] : [...before.byId.keys()].filter((id) => !now.has(id));
  return { puts, drops, ids };
}
