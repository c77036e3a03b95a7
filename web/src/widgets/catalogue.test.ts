import { describe, expect, it, vi } from 'vitest';
import { getWidgetMeta, widgetCatalogue } from './catalogue';
import { widgetRegistry } from './registry';
import { serviceOrigin } from '../services/origins';

describe('widget catalogue and registry', () => {
  it('hold the shipped invariants', () => {
    const ids = widgetCatalogue.map((e) => e.id);
    const components = new Set([...widgetRegistry.values()].map((r) => r.component));
    const idsPerComponent = new Map<string, number>();
    for (const reg of widgetRegistry.values()) idsPerComponent.set(reg.component, (idsPerComponent.get(reg.component) ?? 0) + 1);
    const rows: Array<[string, unknown, unknown]> = [
      ['catalogue entries', widgetCatalogue.length, 55],
      ['unique catalogue ids', new Set(ids).size, 55],
      ['registry ids', widgetRegistry.size, 68],
      ['components', components.size, 49],
      ['components with several ids', [...idsPerComponent.values()].filter((n) => n > 1).length, 17],
      ['components with three ids', [...idsPerComponent].filter(([, n]) => n === 3).map(([c]) => c).sort(), ['DeFiPositions', 'PriceTicker']],
      ['legacy entries', widgetCatalogue.filter((e) => e.description.startsWith('Legacy')).map((e) => e.id),
        ['price_ticker', 'positions', 'market_sentiment', 'whale_alerts', 'dex_volume', 'on_chain_alerts', 'defi_positions']],
      ['tiers', [...new Set(widgetCatalogue.map((e) => e.tier))], ['real']],
      ['catalogue ids missing from the registry', ids.filter((id) => !widgetRegistry.has(id)), []],
      ['field order', Object.keys(widgetCatalogue[0]), ['id', 'name', 'description', 'category', 'tier', 'sizes', 'icon']],
      ['DexVolume only under dex_volume', widgetCatalogue.filter((e) => widgetRegistry.get(e.id)?.component === 'DexVolume').map((e) => e.id), ['dex_volume']],
    ];
    for (const [what, got, want] of rows) expect(got, what).toEqual(want);
    expect(widgetCatalogue[0].id).toBe('clipboard-history');
    expect(widgetCatalogue[54].id).toBe('calculator');
    const host = new URL(serviceOrigin('perpExchange')).host;
    expect(getWidgetMeta('hyperliquid-dashboard')?.description).toMatch(new RegExp(`funding \\(${host.replace(/\./g, '\\.')}\\)$`));
  });

  it('looks up exactly, and the registry-only ids have no catalogue entry', () => {
    expect(getWidgetMeta('weather')).toBeUndefined();
    expect(widgetRegistry.get('weather')?.component).toBe('WeatherBrief');
    expect(getWidgetMeta('Calculator')).toBeUndefined();
    expect(getWidgetMeta('price_ticker')?.description).toBe('Legacy seeded crypto price watchlist');
    for (const id of ['toString', '__proto__', 'constructor', '']) expect(widgetRegistry.get(id), id).toBeUndefined();
  });

  it('listing and lookups load no widget module; mounting loads one', async () => {
    const spies = new Map<string, ReturnType<typeof vi.fn>>();
    for (const reg of new Set(widgetRegistry.values())) {
      const original = reg.load;
      const spy = vi.fn(original);
      spies.set(reg.component, spy);
      reg.load = spy;
    }
    try {
      for (const entry of widgetCatalogue) {
        expect(widgetRegistry.get(entry.id)).toBeDefined();
        getWidgetMeta(entry.id);
      }
      for (const id of widgetRegistry.keys()) getWidgetMeta(id);
      expect([...spies].filter(([, s]) => s.mock.calls.length > 0)).toEqual([]);
      const mod = await widgetRegistry.get('notes')!.load();
      expect(typeof mod.default).toBe('function');
      expect([...spies].filter(([, s]) => s.mock.calls.length > 0).map(([c]) => c)).toEqual(['QuickNotes']);
    } finally {
      for (const reg of new Set(widgetRegistry.values())) reg.load = (spies.get(reg.component)!.getMockImplementation() ?? reg.load) as typeof reg.load;
    }
  });
});
