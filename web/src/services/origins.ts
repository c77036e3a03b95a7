// The one table of outside origins; the host configuration builds its policy from the same file.
import table from './origins.json';

export interface ServiceOrigin {
  name: string;
  origin: string;
}

export const DEFAULT_RELAY_URL: string = table.relayDefault;

/** Base URL of the local LLM server (loopback host, port 11434). */
export const LLM_BASE_URL: string = table.llm[0];

export const HTTPS_SERVICES: readonly ServiceOrigin[] = table.https;

/** Origin of a named outside service, e.g. `serviceOrigin('weather')`. Throws for a name not in the table. */
export function serviceOrigin(name: string): string {
  const row = table.https.find((s) => s.name === name);
  if (!row) throw new Error(`Unknown outside service: ${name}`);
  return row.origin;
}

/**
 * Origin of a site whose pages the widgets open in the user's browser or name in their texts
 * (origins.json's `linkedSites`, a group the page's policy does not read), e.g. `siteOrigin('codeSite')`.
 */
export function siteOrigin(name: string): string {
  const row = table.linkedSites.find((s) => s.name === name);
  if (!row) throw new Error(`Unknown linked site: ${name}`);
  return row.origin;
}
