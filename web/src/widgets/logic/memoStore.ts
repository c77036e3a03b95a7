// The recordings of the voice memos: one IndexedDB database for the page, each recording a blob
// under its memo's id.

export const MEMO_DB = 'vesk-voice-memos';
export const MEMO_STORE = 'blobs';

function openDb(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    if (typeof indexedDB === 'undefined') {
      reject(new Error('IndexedDB unavailable'));
      return;
    }
    const req = indexedDB.open(MEMO_DB, 1);
    req.onupgradeneeded = () => {
      if (!req.result.objectStoreNames.contains(MEMO_STORE)) req.result.createObjectStore(MEMO_STORE);
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB open failed'));
  });
}

async function run<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await openDb();
  try {
    return await new Promise<T>((resolve, reject) => {
      const tx = db.transaction(MEMO_STORE, mode);
      const req = work(tx.objectStore(MEMO_STORE));
      let value: T;
      req.onsuccess = () => {
        value = req.result;
      };
      tx.oncomplete = () => resolve(value);
      tx.onerror = () => reject(tx.error ?? req.error ?? new Error('IndexedDB request failed'));
      tx.onabort = () => reject(tx.error ?? new Error('IndexedDB transaction aborted'));
    });
  } finally {
    db.close();
  }
}

export function putRecording(id: string, blob: Blob): Promise<void> {
  return run('readwrite', (s) => s.put(blob, id)).then(() => undefined);
}

export function getRecording(id: string): Promise<Blob | undefined> {
  return run<unknown>('readonly', (s) => s.get(id)).then((v) => (v instanceof Blob ? v : undefined));
}

export function deleteRecording(id: string): Promise<void> {
  return run('readwrite', (s) => s.delete(id)).then(() => undefined);
}
