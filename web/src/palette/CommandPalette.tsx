import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Dialog } from '../components/Dialog';
import { Icon } from '../components/Icon';
import type { Nav } from '../frame/nav';
import { useChatStore } from '../stores/chatStore';
import { useRelayStore } from '../stores/relayStore';
import { buildPaletteItems, type PaletteItem } from './paletteItems';
import { paletteWidgets } from './paletteWidgets';
import { CATEGORY_ORDER, rankItems } from './ranking';
import './palette.css';
import { BidiText } from '../components/BidiText';

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
  nav: Nav;
}

export const PALETTE_PLACEHOLDER = 'Search chats, widgets, settings, actions…';

export function resultCountText(n: number): string {
  return n === 1 ? '1 result' : `${n} results`;
}

export function CommandPalette({ open, onClose, nav }: CommandPaletteProps) {
  // The dialog mounts afresh at every opening: an empty query and the first row selected.
  return open ? <PaletteDialog onClose={onClose} nav={nav} /> : null;
}

function PaletteDialog({ onClose, nav }: Omit<CommandPaletteProps, 'open'>) {
  const chats = useChatStore((s) => s.chats);
  const relayStatus = useRelayStore((s) => s.status);
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const items = useMemo(() => buildPaletteItems({ chats, relayStatus, nav, widgets: paletteWidgets() }), [chats, relayStatus, nav]);
  const results = useMemo(() => rankItems(items, query), [items, query]);
  const current = selected < results.length ? selected : 0;

  useEffect(() => {
    if (selected !== current) setSelected(current);
  }, [selected, current]);

  // Dismissed, it gives the focus back to what had it; a chosen item leaves the focus to the
  // screen it opens.
  const giveBack = useRef(true);

  useEffect(() => {
    const row = listRef.current?.querySelector<HTMLElement>('[aria-selected="true"]');
    row?.scrollIntoView?.({ block: 'nearest' });
  }, [current]);

  const runItem = (item: PaletteItem) => {
    giveBack.current = false;
    item.run();
    onClose();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      setSelected(Math.min(current + 1, Math.max(results.length - 1, 0)));
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setSelected(Math.max(current - 1, 0));
    } else if (e.key === 'Enter') {
      e.preventDefault();
      const item = results[current];
      if (item) runItem(item);
    }
  };

  let row = 0;
  const groups = CATEGORY_ORDER.map((category) => ({ category, items: results.filter((r) => r.category === category) })).filter(
    (g) => g.items.length > 0,
  );
  const activeId = results[current] ? optionId(results[current]) : undefined;

  return (
    // The input is the dialog's one stop: Tab keeps the focus on it while the palette is open.
    <Dialog
      title="Command palette"
      showTitle={false}
      onClose={onClose}
      className="vk-palette__panel"
      backdropClassName="vk-palette"
      testId="command-palette"
      initialFocus={inputRef}
      returnFocus={() => giveBack.current}
      onKeyDown={onKeyDown}
    >
      <div className="vk-palette__header">
        <Icon name="search" size={20} color="var(--vk-accent)" />
        <input
          ref={inputRef}
          className="vk-palette__input"
          role="combobox"
          aria-expanded="true"
          aria-controls="vk-palette-results"
          aria-activedescendant={activeId}
          aria-label="Search"
          placeholder={PALETTE_PLACEHOLDER}
          value={query}
          spellCheck={false}
          autoComplete="off"
          onChange={(e) => {
            setQuery(e.target.value);
            setSelected(0);
          }}
        />
        <kbd className="vk-palette__kbd">Esc</kbd>
      </div>
      <div className="vk-palette__list" id="vk-palette-results" role="listbox" aria-label="Results" ref={listRef}>
        {results.length === 0 ? (
          <div className="vk-palette__empty">No results</div>
        ) : (
          groups.map((g) => (
            <div key={g.category} role="group" aria-label={g.category}>
              <div className="vk-palette__group" aria-hidden="true">
                {g.category.toUpperCase()} ({g.items.length})
              </div>
              {g.items.map((item) => {
                const index = row++;
                const isSelected = index === current;
                return (
                  <div
                    key={item.id}
                    id={optionId(item)}
                    role="option"
                    aria-selected={isSelected}
                    className={isSelected ? 'vk-palette__row is-selected' : 'vk-palette__row'}
                    onMouseMove={() => index !== current && setSelected(index)}
                    onClick={() => runItem(item)}
                  >
                    <span className="vk-palette__tile">
                      <Icon name={item.icon} size={16} />
                    </span>
                    <span className="vk-palette__text">
                      <span className="vk-palette__label"><BidiText text={item.label} /></span>
                      <span className="vk-palette__sublabel">{item.sublabel}</span>
                    </span>
                    <span className="vk-palette__category">{item.category.toUpperCase()}</span>
                  </div>
                );
              })}
            </div>
          ))
        )}
      </div>
      <div className="vk-palette__footer">
        <span role="status">{resultCountText(results.length)}</span>
        <span className="vk-palette__hints">
          <span>↑↓ navigate</span>
          <span>↵ select</span>
          <span>Esc close</span>
        </span>
      </div>
    </Dialog>
  );
}

function optionId(item: PaletteItem): string {
  return `vk-palette-${item.id.replace(/[^A-Za-z0-9_-]/g, '_')}`;
}

export default CommandPalette;
