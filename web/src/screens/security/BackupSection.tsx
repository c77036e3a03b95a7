// Export and restore of the back end's store (its database and audit log).
import { useState } from 'react';
import { backendApi, isDesktopRuntime } from '../../bridge';
import { errorText } from '../../text/errorText';
import { Dialog } from '../../components/Dialog';

interface Line {
  ok: boolean;
  text: string;
}

export const BACKUP_HOLDS =
  'A backup is a copy of the app’s database (its secrets and message texts sealed) and its audit log, kept in ~/.vesk-v2/backups. It holds no keys: to be restored it needs this device’s key, which the system’s credential store keeps, so it can be restored only on this device and only while that key is there (Wipe Device deletes it). The wallet key and the chats kept in this window are not in it.';

export const RESTORE_REPLACES =
  'Restoring replaces everything in the app’s store with the backup’s, as it was when the backup was made: all its chats and messages, the records of its keys, and the PIN. The PIN set at that time will open the app from then on. What it replaces is first saved in a pre-restore folder among the backups.';

export const restoredText = (folder: string) =>
  `Restored from ${folder}. The PIN that was set when this backup was made now opens the app; your current PIN no longer does.`;

export function BackupSection() {
  const [busy, setBusy] = useState(false);
  const [folder, setFolder] = useState('');
  const [line, setLine] = useState<Line | null>(null);
  const [confirming, setConfirming] = useState(false);

  const run = async (work: () => Promise<string>) => {
    setBusy(true);
    setLine(null);
    try {
      setLine({ ok: true, text: await work() });
    } catch (e) {
      setLine({ ok: false, text: errorText(e) });
    } finally {
      setBusy(false);
    }
  };

  const exportBackup = () =>
    run(async () => {
      const result = await backendApi.exportEncryptedBackup();
      return `Backup saved to ${result.backupDir}`;
    });
  const restore = () => {
    setConfirming(false);
    const from = folder.trim();
    return run(async () => {
      await backendApi.restoreEncryptedBackup(from);
      return restoredText(from);
    });
  };
  // Without the desktop app nothing can be replaced, so there is nothing to confirm: the
  // refusal says so at once.
  const askRestore = () => (isDesktopRuntime() ? setConfirming(true) : void restore());

  return (
    <div className="vk-box">
      <p className="vk-muted" style={{ margin: 0 }}>{BACKUP_HOLDS}</p>
      <div className="vk-set-btn-row">
        <button type="button" className="vk-set-btn" disabled={busy} onClick={() => void exportBackup()}>
          Export Backup
        </button>
      </div>
      <div style={{ display: 'flex', gap: 8 }}>
        <input
          className="vk-field vk-field--mono"
          aria-label="Backup folder"
          placeholder="Backup folder to restore"
          spellCheck={false}
          value={folder}
          onChange={(e) => setFolder(e.target.value)}
        />
        <button type="button" className="vk-set-btn" disabled={busy || folder.trim() === ''} onClick={askRestore}>
          Restore
        </button>
      </div>
      {line && (
        <p className={`vk-result vk-mono ${line.ok ? 'vk-result--good' : 'vk-result--bad'}`} role="status" data-testid="backup-result">
          {line.text}
        </p>
      )}
      {confirming && (
        <Dialog
          title="Restore this backup?"
          onClose={() => setConfirming(false)}
          buttons={
            <>
              <button type="button" className="vk-set-btn" onClick={() => setConfirming(false)}>
                Cancel
              </button>
              <button type="button" className="vk-set-btn vk-set-btn--danger" onClick={() => void restore()}>
                Replace with backup
              </button>
            </>
          }
        >
          <p>{RESTORE_REPLACES}</p>
          <p className="vk-mono">{folder.trim()}</p>
        </Dialog>
      )}
    </div>
  );
}
