// Images from outside data are shown only from the image origins the page's policy admits
// (origins.json's "images" group), and only over https.
import table from '../../services/origins.json';

const allowed = (table.images ?? []).map((i: { origin: string }) => i.origin);

function originMatches(url: URL, pattern: string): boolean {
  const p = new URL(pattern.replace('*.', 'wildcard.'));
  if (url.protocol !== p.protocol) return false;
  if (pattern.includes('://*.')) return url.hostname.endsWith(p.hostname.replace(/^wildcard/, ''));
  return url.host === p.host;
}

/** The address when it may be shown as an image here, else null. */
export function imageUrlFor(address: string): string | null {
  try {
    const url = new URL(address);
    if (url.protocol !== 'https:') return null;
    return allowed.some((o) => originMatches(url, o)) ? url.toString() : null;
  } catch {
    return null;
  }
}
