// One lazy component per widget module, shared by every mount. A module that loaded stays
// loaded; one whose fetch failed keeps failing (so a render retry cannot loop on the network)
// until `forgetFailedWidget` is called, after which the next mount fetches it again.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { WidgetProps, WidgetRegistration } from './registry';

interface Entry {
  component: LazyExoticComponent<ComponentType<WidgetProps>>;
  failed: boolean;
}

const entries = new Map<WidgetRegistration, Entry>();

export function lazyWidget(reg: WidgetRegistration): LazyExoticComponent<ComponentType<WidgetProps>> {
  let entry = entries.get(reg);
  if (!entry) {
    const created: Entry = {
      failed: false,
      component: lazy(() =>
        reg.load().catch((e: unknown) => {
          created.failed = true;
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
  if (entries.get(reg)?.failed) entries.delete(reg);
}
