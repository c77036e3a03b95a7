// One lazy component per widget module, shared by every mount. A module that loaded stays
// loaded, and later mounts render its component at once, with no placeholder frame. One whose
// fetch failed keeps failing for FAILED_MODULE_HOLD_MS from the mount that met the failure,
// long enough for React's own re-renders of the failed tree, so they cannot loop on the network;
// a mount after that (or at once after `forgetFailedWidget`) fetches it again, whichever boundary
// remounts it. A failure no mount has met yet (a fetch started ahead of the mount) is kept until
// one does, so the card shows it rather than a silent second fetch.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { WidgetProps, WidgetRegistration } from './registry';

export const FAILED_MODULE_HOLD_MS = 1000;

interface Entry {
  component: LazyExoticComponent<ComponentType<WidgetProps>>;
  /** The module's fetch, once something asked for it (a mount or `preloadWidget`). */
  fetching: Promise<{ default: ComponentType<WidgetProps> }> | null;
  loaded: ComponentType<WidgetProps> | null;
  mounted: boolean;
  failed: boolean;
  /** When a mount met the failure. */
  failedAt: number | null;
}

const entries = new Map<WidgetRegistration, Entry>();

function entryOf(reg: WidgetRegistration): Entry {
  let entry = entries.get(reg);
  if (entry && entry.failedAt !== null && Date.now() - entry.failedAt >= FAILED_MODULE_HOLD_MS) entry = undefined;
  if (!entry) {
    const created: Entry = {
      fetching: null,
      loaded: null,
      mounted: false,
      failed: false,
      failedAt: null,
      component: lazy(() => {
        created.mounted = true;
        const fetching = fetchModule(created, reg);
        if (created.failed) created.failedAt = Date.now();
        return fetching;
      }),
    };
    entries.set(reg, created);
    entry = created;
  }
  return entry;
}

function fetchModule(entry: Entry, reg: WidgetRegistration) {
  entry.fetching ??= reg.load().then(
    (module) => {
      entry.loaded = module.default;
      return module;
    },
    (e: unknown) => {
      entry.failed = true;
      if (entry.mounted) entry.failedAt = Date.now();
      throw e;
    },
  );
  return entry.fetching;
}

export function lazyWidget(reg: WidgetRegistration): LazyExoticComponent<ComponentType<WidgetProps>> {
  return entryOf(reg).component;
}

/** The widget's component if its module has arrived, so a mount need not suspend for it. */
export function loadedWidget(reg: WidgetRegistration): ComponentType<WidgetProps> | null {
  return entries.get(reg)?.loaded ?? null;
}

/**
 * Starts fetching a widget's module ahead of its mount (a screen about to mount it), so the
 * fetch runs while the screen's own placeholders show. Resolves once the fetch has ended either
 * way; a failure is kept as the mount's would be: the mount shows it in its boundary, and Retry
 * fetches again.
 */
export function preloadWidget(reg: WidgetRegistration): Promise<void> {
  return fetchModule(entryOf(reg), reg).then(
    () => {},
    () => {},
  );
}

/** Lets the next mount fetch the module again if its last fetch failed. */
export function forgetFailedWidget(reg: WidgetRegistration): void {
  if (entries.get(reg)?.failed) entries.delete(reg);
}
