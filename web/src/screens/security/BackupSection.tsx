// Export and restore of the back end's encrypted store (its database and audit log).
import { useState } from 'react';
import { backendApi, errorText } from '../../bridge';

interface Line {
  ok: boolean;
  text: string;
}

export function BackupSection() {
  const [busy, setBusy] = useState(false);
  const [folder, setFolder] = useState('');
  const [line, setLine] = useState<Line | null>(null);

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
  const restore = () =>
    run(async () => {
      await backendApi.restoreEncryptedBackup(folder.trim());
      return `Restored from ${folder.trim()}`;
    });

  return (
    <div className="vk-box">
      <p className="vk-muted" style={{ margin: 0 }}>
        The backup holds the app's encrypted database and audit log. Chats kept in this window are not in it.
      </p>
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
        <button type="button" className="vk-set-btn" disabled={busy || folder.trim() === ''} onClick={() => void restore()}>
          Restore
        </button>
      </div>
      {line && (
        <p className={`vk-result vk-mono ${line.ok ? 'vk-result--good' : 'vk-result--bad'}`} role="status" data-testid="backup-result">
          {line.text}
        </p>
      )}
    </div>
  );
}
