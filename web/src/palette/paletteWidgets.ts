import { widgetCatalogue } from '../widgets/catalogue';
import { widgetRegistry } from '../widgets/registry';
import type { PaletteWidget } from './paletteItems';

// The catalogue is fixed for the life of the page, so its palette entries are worked out once.
let cached: PaletteWidget[] | null = null;

/** Catalogue entries that have a registered component, in catalogue order. */
export function paletteWidgets(): PaletteWidget[] {
  cached ??= widgetCatalogue
    .filter((w) => widgetRegistry.has(w.id))
    .map((w) => ({ id: w.id, name: w.name, description: w.description, icon: w.icon }));
  return cached;
}
