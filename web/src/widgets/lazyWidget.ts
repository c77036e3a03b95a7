// One lazy component per widget module, shared by every mount. A module that loaded stays
// loaded. One whose fetch failed keeps failing for FAILED_MODULE_HOLD_MS, long enough for
// React's own re-renders of the failed tree, so they cannot loop on the network; a mount
// after that (or at once after `forgetFailedWidget`) fetches it again, whichever boundary
// remounts it.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { WidgetProps, WidgetRegistration } from './registry';

export const FAILED_MODULE_HOLD_MS = 1000;

interface Entry {
  component: LazyExoticComponent<ComponentType<WidgetProps>>;
  failedAt: number | null;
}

const entries = new Map<WidgetRegistration, Entry>();

export function lazyWidget(reg: WidgetRegistration): LazyExoticComponent<ComponentType<WidgetProps>> {
  let entry = entries.get(reg);
  if (entry && entry.failedAt !== null && Date.now() - entry.failedAt >= FAILED_MODULE_HOLD_MS) entry = undefined;
  if (!entry) {
    const created: Entry = {
      failedAt: null,
      component: lazy(() =>
        reg.load().catch((e: unknown) => {
          created.failedAt = Date.now();
          throw e;
        }),
      ),
    };
    entries.set(reg, created);
    entry = created;
  }
  return entry.component;
}

/** Lets the next mount fetch the module again if its last fetch failed. */
export function forgetFailedWidget(reg: WidgetRegistration): void {
  if (entries.get(reg)?.failedAt != null) entries.delete(reg);
}
