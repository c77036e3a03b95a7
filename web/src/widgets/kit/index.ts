/**
 * The widget kit: what every widget module may use.
 *
 * - `serviceUrl(name, path)`: the URL of an outside service named in services/origins.json,
 *   e.g. `serviceUrl('publicIp', '/?format=json')`. Every outside request of a widget builds its
 *   URL so (tests route each origin to a loopback fake). Throws for an unknown or wildcard name.
 * - `openLink(url)`: opens an http(s) address in the user's browser through the back end;
 *   anything else is refused. Resolves true when opened, false when refused or failed; never rejects.
 * - `usePoll(fn, ms)`: calls `fn` at mount and then every `ms` (null: only at mount); a tick that
 *   finds the previous call still pending is skipped; answers after unmount are dropped.
 *   Gives `{ data, error, loading, refresh }`: the last answer (kept across failures), the last
 *   failure's text or null, true until the first call settles, and an immediate re-read.
 * - `readJson(key, fallback, check?)`: a browser-storage value parsed as JSON; missing, unreadable
 *   or failing `check` gives `fallback`. `writeJson(key, value)`: stores it; a refused write is ignored.
 *   Each stored write is announced to the other mounts of that key on the page (`onJsonWrite`);
 *   `useStoredJson(key, fallback, check, { writeAtMount, onReload })` is a widget's stored value
 *   that reads the key again after another mount's write.
 * - `imageUrl(name, path)`: the URL of an image service of the `images` group (site icons).
 * - `errorText(reason)`: the text to show for a failure (an error's message, or the rejection as text).
 * - `fetchServiceJson(name, path, { limitMs, init, signal })`: GET (or `init`) a service of
 *   origins.json as JSON, given up after 30 s (or `limitMs` when shorter); a non-2xx status rejects
 *   with "HTTP <status>". `fetchWithin(url, read, { limitMs, init, signal })`: any request and the
 *   reading of its reply under the same limit. `asRecord`, `toNumber`: reading the replies without casts.
 * - `storedWalletAddress()`: the signed-in wallet from `vesk-auth`, or null; `shortAddress`,
 *   `moneyText`: "0x1234…abcd" and "$41.7K".
 * - `Shimmer({ height })`, `bodyPadding(size)`, `NUMERIC`: loading blocks, the usual inner padding
 *   (10 px small, 11 px otherwise) and the style of numbers.
 *
 * Widget modules are the default export of modules/<Component>.tsx, take `{ id, size }`
 * (`WidgetProps` from ../registry), derive storage keys from `id`, and never write the widget store.
 */
export { serviceUrl } from './serviceUrl';
export { openLink } from './openLink';
export { usePoll, type Poll } from './usePoll';
export { onJsonWrite, readJson, useStoredJson, writeJson } from './storage';
export { imageUrl } from './imageUrl';
export { errorText } from '../../bridge/callBackend';
export { Shimmer, bodyPadding, NUMERIC } from './Shimmer';
export { storedWalletAddress, shortAddress, moneyText } from './walletOf';
export { fetchServiceJson, fetchWithin, asRecord, toNumber, REQUEST_LIMIT_MS } from './fetchService';
