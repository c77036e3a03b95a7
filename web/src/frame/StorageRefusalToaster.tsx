import { useEffect } from 'react';
import { onStorageRefused } from '../stores/persistence';
import { useToast } from './toast';

export const STORAGE_REFUSED_TEXT = 'This device refused to save your data: changes will not survive a restart.';

/** Tells the user once when the browser refuses to store the app's state. Draws nothing. */
export function StorageRefusalToaster() {
  const { toast } = useToast();
  useEffect(() => onStorageRefused(() => toast(STORAGE_REFUSED_TEXT, 'error')), [toast]);
  return null;
}
