import { normalizeQivName } from '../../names';

/** The .qiv name a display name suggests ("Night Owl" -> "night-owl.qiv"), or null. */
export function suggestQivName(displayName: string): string | null {
  let t = displayName.trim().toLowerCase();
  if (t.startsWith('@')) t = t.slice(1);
  if (t.endsWith('.qiv')) t = t.slice(0, -4);
  t = t
    .replace(/[^a-z0-9-]+/g, '-')
    .replace(/-+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '')
    .slice(0, 32)
    .replace(/-$/, '');
  if (t === '') return null;
  try {
    return normalizeQivName(t);
  } catch {
    return null;
  }
}
