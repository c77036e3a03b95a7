/**
 * The widget kit: everything a widget module uses, from this one entry. A widget is its reader
 * (a pure function of the outside answer or stored value), its poll and its view.
 *
 * Contract
 * - `WidgetProps`: `{ id, size }`, what every module's default export takes. Storage keys are
 *   derived from `id`; a widget never writes the widget store.
 *
 * Outside data
 * - `serviceUrl(name, path)`: the URL of an outside service named in services/origins.json,
 *   e.g. `serviceUrl('publicIp', '/?format=json')`. Every outside request of a widget builds its
 *   URL so (tests route each origin to a loopback fake). Throws for an unknown or wildcard name.
 * - `fetchServiceJson(name, path, { limitMs, init, signal })`: GET (or `init`) a service of
 *   origins.json as JSON, given up after 30 s (or `limitMs` when shorter); a non-2xx status rejects
 *   with "HTTP <status>". `fetchWithin(url, read, { limitMs, init, signal })`: any request and the
 *   reading of its reply under the same limit. `fetchFirstOf(routes, read, { limitMs })`: routes
 *   tried in order (a proxy, then the address itself) under one limit for them all.
 * - `imageUrl(name, path)`: the URL of an image service of the `images` group (site icons).
 * - `openLink(url)`: opens an http(s) address in the user's browser through the back end;
 *   anything else is refused. Resolves true when opened, false when refused or failed; never rejects.
 *
 * Reading
 * - `isRecord` (the one plain-object test), `asRecord` (the value or `{}`), `listOf(item)`,
 *   `toNumber`: reading replies and stored values without casts. `readItems(item)` and
 *   `readEntries(entry)`: stored lists and objects read part by part.
 * - `errorText(reason)`: the text to show for a failure (the app's one `text/errorText`: an error's message, raw codes said in words).
 * - `extent(values, ...also)`, `firstOf(list, n)`, `lastOf(list, n)`: extremes by a loop and outside
 *   lists cut before drawing (never spread an outside list into one call: it overflows the stack).
 *
 * Polling
 * - `usePoll(fn, ms, { enabled, key })`: calls `fn` at mount and then every `ms` (null: only at
 *   mount); a tick that finds the previous call still pending is skipped; a refresh asked for
 *   meanwhile runs once after it; answers after unmount or a change of `key` are dropped.
 *   `enabled: false` makes no call. Gives `{ data, error, loading, busy, refresh, reset }`: the
 *   last answer (kept across failures), the last failure's text or null, true until the first
 *   call settles, true while any call is in flight, an immediate re-read, and a forget.
 *
 * Storage
 * - `readJson(key, fallback, check?)`: a browser-storage value parsed as JSON; missing, unreadable
 *   or failing `check` gives `fallback`. `writeJson(key, value)`: stores it; a refused write is ignored.
 *   Each stored write is announced to the other mounts of that key on the page (`onJsonWrite`);
 *   `useStoredJson(key, fallback, check, { writeAtMount, onReload })` is a widget's stored value
 *   that reads the key again after another mount's write. `check` is a whole-value test or a
 *   part reader (`readItems(isItem)` for a list, `readEntries(isEntry)` for an object of entries):
 *   the parts it cannot read are set aside under `setAsideKey(key)` and never written over, and a
 *   value read with loss is not written back at mount. `SetAsideNote({ count })` says so. `useWriteOnLeave(write)`: a waiting
 *   write made on page hide, lock and sign-out, with the stores' own.
 *
 * View
 * - `Icon({ name, size })`: the app's own icon set (never emoji, which a desktop may lack fonts for).
 * - `WidgetBody({ size })`: the body with the usual padding (`bodyPadding(size)`: 10 px small,
 *   11 px otherwise); `Header({ title })` with its controls as children; `Shimmer({ height })`
 *   loading blocks (marked `data-shimmer`); `Empty` (nothing yet / no matches); `Failure` (a
 *   failure line, `role="alert"`); `Row({ label })` label and value; `RoundButton`; the styles
 *   `NUMERIC`, `field`, `selectField` (with the `vk-select` class), `plainButton`, `smallButton`. `SampleMark({ kind, title })`: "SAMPLE" or "EST."
 *   beside figures not read from a live source (fixed samples, stand-ins, estimates).
 *
 * Zones
 * - `useStripForm()`: true in the chat strip's 200 × 60 tile (and the 50 px compact frame), where
 *   a widget shows its main control alone (the calculator's keys, the timer's Start);
 *   `WidgetBody` tightens its padding there. `useWidgetZone()`: the zone itself.
 *
 * Small helpers
 * - `storedWalletAddress()`: the signed-in wallet from `vesk-auth`, or null; `shortAddress`,
 *   `moneyText`: "0x1234…abcd" and "$41.7K". `localDate`, `shiftDate`: local YYYY-MM-DD.
 *   `copyText(text)`: the clipboard write, rejecting when refused.
 * - The account widgets' one layout (`SetupView`, `ConnectedView`, `usePastedSetting`, …) and
 *   `imageUrlFor`, an avatar address through the image services.
 */
export type { WidgetProps } from '../widgetProps';
export { serviceUrl } from './serviceUrl';
export { openLink } from './openLink';
export { usePoll, type Poll, type PollOptions } from './usePoll';
export { onJsonWrite, readJson, setAsideKey, useStoredJson, useWriteOnLeave, writeJson, type StoredCheck } from './storage';
export { imageUrl } from './imageUrl';
export { errorText } from '../../text/errorText';
export { fetchFirstOf, fetchServiceJson, fetchWithin, REQUEST_LIMIT_MS } from './fetchService';
export { asRecord, isRecord, listOf, readEntries, readItems, toNumber, type PartRead, type PartReader } from './read';
export { extent, firstOf, lastOf } from './bounds';
export { SampleMark, type SampleKind } from './SampleMark';
export { storedWalletAddress, shortAddress, moneyText } from './walletOf';
export { localDate, shiftDate } from './localDate';
export { copyText } from './copyText';
export { Icon, type IconName } from '../../components/Icon';
export { imageUrlFor } from './avatarUrl';
export { ConnectedView, SetupButtons, SetupField, SetupView, linkButton, readSetting, usePastedSetting, writeSetting } from './ConnectedLayout';
export { WidgetZoneContext, useStripForm, useWidgetZone, type WidgetZone } from './zone';
export { Empty, Failure, Header, NUMERIC, Row, RoundButton, SetAsideNote, Shimmer, WidgetBody, bodyPadding, field, plainButton, selectField, smallButton } from './ui';
