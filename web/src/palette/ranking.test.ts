import { describe, expect, it } from 'vitest';
import { initialNav, type Nav } from '../frame/nav';
import { buildPaletteItems } from './paletteItems';
import { paletteWidgets } from './paletteWidgets';
import { fuzzyScore, rankItems, type RankedFields } from './ranking';

const nav: Nav = { ...initialNav(), navigate() {}, navigateChat() {}, navigateHub() {}, navigateSettings() {} };
const chats = [
  { id: 'c1', name: 'kestrel.eth', chatType: 'direct', pinned: false, unreadCount: 2 },
  { id: 'c2', name: 'Locksmith Guild', chatType: 'group', pinned: false },
];
const items = () => buildPaletteItems({ chats, relayStatus: 'connected', nav, widgets: paletteWidgets() });

describe('fuzzyScore', () => {
  it.each([
    ['', 'anything', 0],
    ['nc', 'New Chat', 103], // n at 0, c at 4: a gap of 3
    ['chat', 'New Chat', 4],
    ['NEW', 'new chat', 0],
    ['wcs', 'New Chat Settings', 105], // w at 2, c at 4, s at 9
    ['xyz', 'New Chat', -1],
    ['tahc', 'chat', -1], // letters out of order
  ])('%j in %j scores %i', (q, t, score) => expect(fuzzyScore(q, t)).toBe(score));
});

describe('ranking', () => {
  it('lists every item by category for an empty query: four actions, the chats, the registered widgets, five settings', () => {
    const all = items();
    const ranked = rankItems(all, '   ');
    const widgets = paletteWidgets();
    expect(ranked).toHaveLength(4 + 2 + widgets.length + 5);
    expect(widgets.length).toBeGreaterThan(0);
    expect(ranked.map((i) => i.id).slice(0, 7)).toEqual([
      'action:new-chat',
      'action:lock-app',
      'action:toggle-online',
      'action:open-hub',
      'chat:c1',
      'chat:c2',
      `widget:${widgets[0].id}`,
    ]);
    expect(ranked.slice(-5).map((i) => i.id)).toEqual([
      'settings:home',
      'settings:profile',
      'settings:security',
      'settings:wallet',
      'settings:agents',
    ]);
  });

  it('"lock" puts Lock App first, and categories never interleave', () => {
    const ranked = rankItems(items(), 'lock');
    expect(ranked[0].label).toBe('Lock App');
    const order = ranked.map((i) => ['Action', 'Chat', 'Widget', 'Settings'].indexOf(i.category));
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(ranked.find((i) => i.category === 'Chat')?.label).toBe('Locksmith Guild');
    const score = (i: RankedFields) => {
      const label = fuzzyScore('lock', i.label);
      return label >= 0 ? label : fuzzyScore('lock', i.sublabel) + 50;
    };
    const widgetScores = ranked.filter((i) => i.category === 'Widget').map(score);
    expect(widgetScores.length).toBeGreaterThan(0);
    expect(widgetScores).toEqual([...widgetScores].sort((a, b) => a - b));
  });

  it('label matches before sublabel matches before scattered letters; ties keep their order', () => {
    const row = (label: string, sublabel: string): RankedFields => ({ label, sublabel, category: 'Widget' });
    const fixture = [
      row('Project Iceberg', 'x'), // only scattered letters in the label: 106
      row('zz', 'price first'), // sublabel at 0: 50
      row('Apiprice', 'x'), // label at 3
      row('price', 'x'), // label at 0
      row('price', 'again'), // same score: keeps its place after the first
      row('nothing', 'here'),
    ];
    expect(rankItems(fixture, 'price').map((r) => `${r.label}/${r.sublabel}`)).toEqual([
      'price/x',
      'price/again',
      'Apiprice/x',
      'zz/price first',
      'Project Iceberg/x',
    ]);
    expect(fuzzyScore('price', 'Project Iceberg')).toBe(106);
  });
});
