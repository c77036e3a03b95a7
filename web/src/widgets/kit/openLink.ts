import { backendApi } from '../../bridge/backendApi';

/** True for an absolute http: or https: address. */
export function isWebLink(url: string): boolean {
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:';
  } catch {
    return false;
  }
}

/**
 * Opens an outside link through the project's one road for it (the desktop window refuses new
 * windows; the web fallback opens one with noopener). Links in outside data may be anything,
 * so only http(s) passes: a javascript: or file: address never reaches the page or the system.
 */
export async function openLink(url: string): Promise<boolean> {
  if (typeof url !== 'string' || !isWebLink(url.trim())) return false;
  try {
    return (await backendApi.openExternalUrl(url.trim())) !== false;
  } catch {
    return false;
  }
}
