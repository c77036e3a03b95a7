import { useEffect, useRef, useState } from 'react';
import { Card } from '../../components/Card';
import { Dialog } from '../../components/Dialog';
import { Icon } from '../../components/Icon';
import { PillRow } from '../../components/PillRow';
import { SearchBar } from '../../components/SearchBar';
import { SectionHeader } from '../../components/SectionHeader';
import { useWidgetStore } from '../../stores/widgetStore';
import { canInstall, categoryIcon, matchesText, PERMISSION_COLOURS, STORE_APPS, type StoreApp } from '../widget-manager/installables';
import '../widget-manager/manager.css';
import './store.css';

export interface AppStoreScreenProps {
  onNavigate: (id: string) => void;
}

export const INSTALL_MS = 800;

const CATEGORIES = [
  { id: 'all', label: 'All' },
  { id: 'productivity', label: 'Productivity' },
  { id: 'ai', label: 'AI' },
  { id: 'finance', label: 'Finance' },
  { id: 'system', label: 'System' },
  { id: 'security', label: 'Security' },
  { id: 'communication', label: 'Communication' },
];

export function PermissionChip({ label }: { label: string }) {
  return (
    <span className="as-chip" style={{ color: PERMISSION_COLOURS[label] ?? 'var(--vk-fg-3)' }}>
      {label}
    </span>
  );
}

export function AppStoreScreen({ onNavigate }: AppStoreScreenProps) {
  const storeInstalled = useWidgetStore((s) => s.installedWidgets);
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState('all');
  const [details, setDetails] = useState<StoreApp | null>(null);
  const [installing, setInstalling] = useState<ReadonlySet<string>>(new Set());
  const [installedNow, setInstalledNow] = useState<ReadonlySet<string>>(new Set());
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const isInstalled = (id: string) => storeInstalled.includes(id) || installedNow.has(id);
  const q = query.trim();
  const featured = STORE_APPS.filter((app) => matchesText(q, app.title, app.description) && (category === 'all' || app.category === category));

  const install = (app: StoreApp) => {
    if (isInstalled(app.id) || installing.has(app.id) || app.tier !== 1) return;
    if (!canInstall(app.id, 'AppStore')) return;
    setInstalling((s) => new Set(s).add(app.id));
    // Runs to the end even when the screen is left meanwhile.
    setTimeout(() => {
      const s = useWidgetStore.getState();
      s.installWidget(app.id);
      s.enableWidget(app.id);
      if (!mounted.current) return;
      setInstalling((prev) => {
        const next = new Set(prev);
        next.delete(app.id);
        return next;
      });
      setInstalledNow((prev) => new Set(prev).add(app.id));
    }, INSTALL_MS);
  };

  const installButton = (app: StoreApp, section: 'popular' | 'featured') => {
    const busy = installing.has(app.id);
    const done = isInstalled(app.id);
    const soon = section === 'featured' && app.tier === 2;
    const label = busy ? null : done ? 'Installed ✓' : soon ? 'Coming Soon' : 'Install';
    return (
      <button
        type="button"
        className={done || soon ? 'wm-btn' : 'wm-btn wm-btn--accent'}
        aria-label={busy ? `Installing ${app.title}` : `${label} ${app.title}`}
        aria-busy={busy}
        disabled={done || soon}
        data-install={app.id}
        onClick={(e) => {
          e.stopPropagation();
          if (section === 'popular' && app.tier !== 1) return;
          install(app);
        }}
      >
        {busy ? <span className="as-spinner" aria-hidden="true" /> : label}
      </button>
    );
  };

  const appCard = (app: StoreApp, section: 'popular' | 'featured') => (
    <Card key={app.id} onClick={() => setDetails(app)} style={{ position: 'relative', display: 'flex', flexDirection: 'column', gap: 8 }}>
      {section === 'featured' && app.tier === 2 && <span className="as-soon">Soon</span>}
      <button type="button" className="as-card-main" onClick={(e) => (e.stopPropagation(), setDetails(app))} aria-label={`${app.title} details`}>
        <span className="as-icon" style={{ width: section === 'popular' ? 44 : 40, height: section === 'popular' ? 44 : 40 }}>
          <Icon name={categoryIcon(app.category)} size={20} />
        </span>
        <span style={{ minWidth: 0 }}>
          <span className="as-title">{app.title}</span>
          {section === 'featured' && <span className="as-desc">{app.description}</span>}
        </span>
      </button>
      {section === 'featured' && (
        <div style={{ display: 'flex', gap: 4, flexWrap: 'wrap' }}>
          {app.permissions.slice(0, 3).map((p) => (
            <PermissionChip key={p} label={p} />
          ))}
        </div>
      )}
      <div style={{ marginTop: 'auto' }}>{installButton(app, section)}</div>
    </Card>
  );

  return (
    <div className="vesk-screen-enter cyber-scroll wm-screen" data-screen="app-store">
      <header className="wm-header">
        <button type="button" className="wm-back" aria-label="Back to Hub" onClick={() => onNavigate('hub-home')}>
          <Icon name="back" size={18} />
        </button>
        <h1 className="wm-title" style={{ flex: 1 }}>
          App Store
        </h1>
        <span className="wm-sub">{STORE_APPS.length} APPS</span>
      </header>

      <SearchBar value={query} onChange={setQuery} name="store-search" placeholder="Search apps..." />
      {q !== '' && (
        <div className="wm-sub" data-result-count="" style={{ marginTop: 8 }}>
          {featured.length} {featured.length === 1 ? 'result' : 'results'}
        </div>
      )}
      <PillRow items={CATEGORIES} activeId={category} onSelect={setCategory} variant="filter" wrap />

      {category === 'all' && q === '' && (
        <section style={{ margin: '10px 0 18px' }}>
          <SectionHeader label="POPULAR" />
          <div className="as-grid">{STORE_APPS.slice(0, 4).map((app) => appCard(app, 'popular'))}</div>
        </section>
      )}
      <section style={{ marginTop: 10 }}>
        <SectionHeader label="FEATURED" />
        {featured.length === 0 ? (
          <p className="wm-empty">{q !== '' ? `No results for "${q}"` : 'No apps found'}</p>
        ) : (
          <div className="as-grid">{featured.map((app) => appCard(app, 'featured'))}</div>
        )}
      </section>

      {details && (
        <DetailsSheet
          app={details}
          installed={isInstalled(details.id)}
          onClose={() => setDetails(null)}
          onInstall={() => {
            setDetails(null);
            install(details);
          }}
        />
      )}
    </div>
  );
}

function DetailsSheet({ app, installed, onClose, onInstall }: { app: StoreApp; installed: boolean; onClose: () => void; onInstall: () => void }) {
  const soon = app.tier === 2;
  // Its first control takes the focus: Install, or Close when there is nothing to install.
  return (
    <Dialog title={app.title} showTitle={false} onClose={onClose} className="as-sheet" backdropClassName="vk-dialog-backdrop as-backdrop">
      <div className="as-grab" aria-hidden="true" />
      <span className="as-icon" style={{ width: 56, height: 56 }}>
        <Icon name={categoryIcon(app.category)} size={26} />
      </span>
      <h2 style={{ margin: '10px 0 2px', fontSize: 18 }}>
        {app.title}
      </h2>
      <div className="wm-sub">{app.category[0].toUpperCase() + app.category.slice(1)}</div>
      <p style={{ fontSize: 13, color: 'var(--vk-fg-2)', margin: '12px 0' }}>{app.description}</p>
      <div className="wm-sub" style={{ marginBottom: 6 }}>
        Permissions
      </div>
      <div style={{ display: 'flex', gap: 4, flexWrap: 'wrap', marginBottom: 12 }}>
        {app.permissions.map((p) => (
          <PermissionChip key={p} label={p} />
        ))}
      </div>
      {soon && <div className="as-soon-tag">Coming Soon - Tier 2</div>}
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, marginTop: 12 }}>
        <button type="button" className={installed || soon ? 'wm-btn' : 'wm-btn wm-btn--accent'} disabled={installed || soon} onClick={onInstall} style={{ padding: 10 }}>
          {installed ? 'Installed' : soon ? 'Coming Soon' : 'Install'}
        </button>
        <button type="button" className="wm-btn" onClick={onClose} style={{ padding: 10 }}>
          Close
        </button>
      </div>
    </Dialog>
  );
}

export default AppStoreScreen;
