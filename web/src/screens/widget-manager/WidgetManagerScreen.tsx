import { useState } from 'react';
import { Dialog } from '../../components/Dialog';
import { Icon } from '../../components/Icon';
import { SearchBar } from '../../components/SearchBar';
import { useWidgetStore } from '../../stores/widgetStore';
import { drawableIds } from '../../widgets/registry';
import { canInstall, categoryIcon, MANAGER_WIDGETS, matchesText, type ManagerEntry } from './installables';
import './manager.css';

export interface WidgetManagerScreenProps {
  onNavigate: (id: string) => void;
}

type Filter = 'all' | 'installed' | 'available';
const FILTERS: Filter[] = ['all', 'installed', 'available'];
export function WidgetManagerScreen({ onNavigate }: WidgetManagerScreenProps) {
  const installed = useWidgetStore((s) => s.installedWidgets);
  const enabled = useWidgetStore((s) => s.enabledWidgets);
  const [query, setQuery] = useState('');
  const [filter, setFilter] = useState<Filter>('all');
  const [resetOpen, setResetOpen] = useState(false);

  const rows = MANAGER_WIDGETS.filter((w) => matchesText(query, w.title, w.category, w.description)).filter((w) =>
    filter === 'installed' ? installed.includes(w.id) : filter === 'available' ? !installed.includes(w.id) : true,
  );

  const install = (id: string) => {
    if (!canInstall(id, 'WidgetManager')) return;
    const s = useWidgetStore.getState();
    s.installWidget(id);
    s.enableWidget(id);
  };

  const reset = () => {
    setResetOpen(false);
    const s = useWidgetStore.getState();
    for (const id of [...s.installedWidgets]) s.uninstallWidget(id);
  };

  return (
    <div className="vesk-screen-enter cyber-scroll wm-screen" data-screen="widget-manager">
      <header className="wm-header">
        <button type="button" className="wm-back" aria-label="Back to Hub" onClick={() => onNavigate('hub-home')}>
          <Icon name="back" size={18} />
        </button>
        <div style={{ flex: 1, minWidth: 0 }}>
          <h1 className="wm-title">Widget Manager</h1>
          <div className="wm-sub">
            {drawableIds(installed).length} installed · {drawableIds(enabled).length} enabled
          </div>
        </div>
        <button type="button" className="wm-btn" style={{ color: 'var(--vk-bad)', borderColor: 'var(--vk-bad)' }} onClick={() => setResetOpen(true)}>
          Reset
        </button>
      </header>

      <SearchBar value={query} onChange={setQuery} name="manager-search" placeholder="Search widgets..." />
      <div role="toolbar" aria-label="Show" style={{ display: 'flex', gap: 6, margin: '10px 0 14px' }}>
        {FILTERS.map((f) => (
          <button key={f} type="button" aria-pressed={filter === f} className="wm-filter" onClick={() => setFilter(f)}>
            {f[0].toUpperCase() + f.slice(1)}
          </button>
        ))}
      </div>

      {rows.length === 0 ? (
        <p className="wm-empty">{query.trim() !== '' ? `No results for "${query.trim()}"` : 'No widgets in this category'}</p>
      ) : (
        <ul className="wm-list">
          {rows.map((w) => (
            <ManagerRow
              key={w.id}
              entry={w}
              installed={installed.includes(w.id)}
              enabled={enabled.includes(w.id)}
              onInstall={() => install(w.id)}
              onRemove={() => useWidgetStore.getState().uninstallWidget(w.id)}
              onSwitch={(on) => (on ? useWidgetStore.getState().enableWidget(w.id) : useWidgetStore.getState().disableWidget(w.id))}
            />
          ))}
        </ul>
      )}

      {resetOpen && <ResetModal onCancel={() => setResetOpen(false)} onReset={reset} />}
    </div>
  );
}

function ManagerRow(p: { entry: ManagerEntry; installed: boolean; enabled: boolean; onInstall: () => void; onRemove: () => void; onSwitch: (on: boolean) => void }) {
  const { entry, installed, enabled } = p;
  return (
    <li className="wm-row" data-manager-row={entry.id} style={{ borderColor: enabled ? 'var(--vk-accent-soft)' : undefined }}>
      <span className="wm-icon">
        <Icon name={categoryIcon(entry.category)} size={18} />
      </span>
      <div style={{ flex: 1, minWidth: 0 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
          <span className="wm-row-title">{entry.title}</span>
        </div>
        <div className="wm-row-sub">
          {entry.description} · {entry.category}
        </div>
      </div>
      {installed ? (
        <>
          <button
            type="button"
            role="switch"
            aria-checked={enabled}
            aria-label={`${enabled ? 'Disable' : 'Enable'} ${entry.title}`}
            className="wm-switch"
            data-on={enabled ? 'true' : 'false'}
            onClick={() => p.onSwitch(!enabled)}
          >
            <span />
          </button>
          <button type="button" className="wm-btn" aria-label={`Remove ${entry.title}`} onClick={p.onRemove}>
            Remove
          </button>
        </>
      ) : (
        <button type="button" className="wm-btn wm-btn--accent" aria-label={`Install ${entry.title}`} onClick={p.onInstall}>
          Install
        </button>
      )}
    </li>
  );
}

function ResetModal({ onCancel, onReset }: { onCancel: () => void; onReset: () => void }) {
  return (
    <Dialog
      title="Reset all widgets?"
      onClose={onCancel}
      buttons={
        <>
          <button type="button" className="wm-btn" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="wm-btn" style={{ background: 'var(--vk-bad)', borderColor: 'var(--vk-bad)', color: '#1a0a0e' }} onClick={onReset}>
            Reset
          </button>
        </>
      }
    >
      <p>This will uninstall all widgets and reset your board layout.</p>
    </Dialog>
  );
}

export default WidgetManagerScreen;
