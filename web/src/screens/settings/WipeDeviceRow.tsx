// "Wipe Device" with its confirmation; used by the settings home and the security screen.
import { useState } from 'react';
import { useToast } from '../../frame/toast';
import { Dialog } from '../../components/Dialog';
import { SettingsRow } from './SettingsRow';
import { wipeDevice } from './wipeDevice';

export const WIPE_DELETES =
  'This will permanently delete all messages, keys, and settings on this device. This cannot be undone. Backups, and the copies saved before each restore, are kept in ~/.vesk-v2/backups, but the key that opens them is deleted with the rest, so they can no longer be restored.';

export function WipeDeviceRow() {
  const [open, setOpen] = useState(false);
  const { toast } = useToast();

  const wipe = async () => {
    setOpen(false);
    const outcome = await wipeDevice();
    if (!outcome.ok) toast(`Wipe failed: ${outcome.error}`, 'error');
  };

  return (
    <>
      <SettingsRow icon="trash" title="Wipe Device" subtitle="Permanently erase local data; backups are kept" danger onClick={() => setOpen(true)} />
      {open && (
        <Dialog
          title="Wipe all data?"
          onClose={() => setOpen(false)}
          buttons={
            <>
              <button type="button" className="vk-set-btn" onClick={() => setOpen(false)}>
                Cancel
              </button>
              <button type="button" className="vk-set-btn vk-set-btn--danger" onClick={() => void wipe()}>
                Wipe
              </button>
            </>
          }
        >
          <p>{WIPE_DELETES}</p>
        </Dialog>
      )}
    </>
  );
}
