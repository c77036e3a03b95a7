import { Component, Suspense, useState, type CSSProperties, type ErrorInfo, type ReactNode } from 'react';
import { SkeletonCard } from '../components/SkeletonCard';
import { getWidgetMeta, type WidgetSize } from './catalogue';
import { widgetRegistry, type WidgetRegistration } from './registry';
import { forgetFailedWidget, lazyWidget, loadedWidget } from './lazyWidget';
import { WidgetZoneContext, type WidgetZone as MountZone } from './kit/zone';
// The kit's parts are styled here, where every widget is mounted, and not by the kit's own
// module: a widget's module would otherwise wait for a style sheet each time it loads.
import './kit/kit.css';

/** The renderer's frames (a hub card mounts its widget without one). */
export type WidgetZone = Exclude<MountZone, 'card'>;

export interface WidgetRendererProps {
  id: string;
  size?: WidgetSize;
  zone?: WidgetZone;
}

const FRAME_BASE: CSSProperties = {
  background: 'rgba(12, 15, 17, 0.7)',
  border: '1px solid var(--vk-line)',
  position: 'relative',
  boxSizing: 'border-box',
};

const ZONES: Record<WidgetZone, CSSProperties> = {
  mobile: { width: '100%', minHeight: 200, maxHeight: '100%', overflowY: 'auto', padding: 0, borderRadius: 12, boxShadow: 'var(--vk-glow-frame)' },
  strip: { width: 200, minWidth: 200, flexShrink: 0, height: 60, overflowX: 'hidden', overflowY: 'auto', borderRadius: 8 },
  compact: { width: '100%', maxHeight: 50, overflowX: 'hidden', overflowY: 'auto', borderRadius: 8 },
  dock: { width: '100%', maxHeight: 280, overflowY: 'auto', marginBottom: 4, borderRadius: 12, boxShadow: 'var(--vk-glow-frame)' },
  board: { width: '100%', minHeight: 180, maxHeight: 400, overflowY: 'auto', borderRadius: 12, boxShadow: 'var(--vk-glow-frame)' },
};

function ZoneFrame({ zone, id, children }: { zone: WidgetZone; id: string; children: ReactNode }) {
  return (
    <div className="cyber-scroll" data-widget-zone={zone} data-widget-frame={id} style={{ ...FRAME_BASE, ...ZONES[zone] }}>
      {children}
    </div>
  );
}

/** Mounts a widget by id inside a zone frame, with its own error boundary and Retry. */
export function WidgetRenderer({ id, size = 'medium', zone = 'board' }: WidgetRendererProps) {
  const reg = widgetRegistry.get(id);
  if (!reg) {
    return (
      <ZoneFrame zone={zone} id={id}>
        <div style={{ height: '100%', minHeight: 'inherit', display: 'flex', alignItems: 'center', justifyContent: 'center', padding: 8, fontSize: 11, color: 'var(--vk-fg-4)', textAlign: 'center' }}>
          Widget "{id}" not found in registry
        </div>
      </ZoneFrame>
    );
  }
  const preview = getWidgetMeta(id)?.tier === 'demo';
  return (
    <ZoneFrame zone={zone} id={id}>
      <div style={{ position: 'relative', height: '100%' }}>
        {preview && <ComingSoonBadge />}
        <WidgetZoneContext.Provider value={zone}>
          <GuardedWidget reg={reg} id={id} size={size} compact={zone === 'strip' || zone === 'compact'} />
        </WidgetZoneContext.Provider>
      </div>
    </ZoneFrame>
  );
}

/**
 * One widget behind its own error boundary: a crash shows "Widget crashed" with Retry in its
 * place and nowhere else, and Retry mounts it afresh (fetching its module again if that failed).
 * Every place that mounts widgets (renderer zones, hub cards) goes through this.
 */
export function GuardedWidget({
  reg,
  id,
  size,
  compact = false,
  fallback = <SkeletonCard />,
}: {
  reg: WidgetRegistration;
  id: string;
  size: WidgetSize;
  /** A one-line crash form, for frames too low for the full panel (the chat strip). */
  compact?: boolean;
  fallback?: ReactNode;
}) {
  const [retry, setRetry] = useState(0);
  return (
    <WidgetErrorBoundary
      key={retry}
      compact={compact}
      onRetry={() => {
        forgetFailedWidget(reg);
        setRetry((n) => n + 1);
      }}
    >
      <Suspense fallback={fallback}>
        <LoadedWidget reg={reg} id={id} size={size} />
      </Suspense>
    </WidgetErrorBoundary>
  );
}

/** The widget's module, loaded on first use; also used directly by the hub's cards. */
export function LoadedWidget({ reg, id, size }: { reg: WidgetRegistration; id: string; size: WidgetSize }) {
  // A module already here is rendered as it is: through the lazy wrapper even a loaded module
  // would suspend once and show its placeholder for a frame.
  const Widget = loadedWidget(reg) ?? lazyWidget(reg);
  return <Widget id={id} size={size} />;
}

function ComingSoonBadge() {
  return (
    <div
      data-coming-soon=""
      style={{
        position: 'absolute',
        top: 10,
        right: 10,
        zIndex: 2,
        pointerEvents: 'none',
        display: 'flex',
        alignItems: 'center',
        gap: 5,
        padding: '2px 8px',
        borderRadius: 999,
        background: 'var(--vk-accent-soft)',
        color: 'var(--vk-accent)',
        font: '700 9px var(--vk-font-mono)',
        textTransform: 'uppercase',
        letterSpacing: '0.06em',
      }}
    >
      <span style={{ width: 5, height: 5, borderRadius: '50%', background: 'var(--vk-accent)', animation: 'vesk-skeleton-pulse 1.8s infinite' }} />
      Coming Soon
    </div>
  );
}

interface BoundaryProps {
  children: ReactNode;
  onRetry: () => void;
  compact?: boolean;
}

interface BoundaryState {
  hasError: boolean;
  errorMessage: string;
}

// How the engines word a module that could not be fetched (Chromium, WebKit, Firefox).
const MODULE_LOAD_FAILURE = /dynamically imported module|Importing a module script failed|error loading dynamically imported module|Unable to preload CSS/i;

/**
 * What a crash tells the user: what happened and what to do, never the engine's text (a module
 * address, a stack); the error itself goes to the diagnostics console.
 */
export function crashText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  if (MODULE_LOAD_FAILURE.test(message)) return "This widget's code could not be loaded. Press Retry; if it keeps failing, restart the app.";
  return 'This widget stopped on an error. Press Retry to start it again.';
}

export class WidgetErrorBoundary extends Component<BoundaryProps, BoundaryState> {
  state: BoundaryState = { hasError: false, errorMessage: '' };

  static getDerivedStateFromError(error: unknown): BoundaryState {
    return { hasError: true, errorMessage: crashText(error) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('[WidgetRenderer] Widget crash:', error, info.componentStack);
  }

  render() {
    if (!this.state.hasError) return this.props.children;
    const message = this.state.errorMessage;
    const retry = (
      <button
        type="button"
        onClick={(e) => {
          // Retry is the whole job of this click: the frame around it (a strip tile) must not act too.
          e.stopPropagation();
          this.setState({ hasError: false, errorMessage: '' });
          this.props.onRetry();
        }}
        style={{ marginTop: this.props.compact ? 0 : 4, padding: this.props.compact ? '2px 8px' : '4px 12px', borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'transparent', color: 'var(--vk-fg-1)', fontSize: 11, cursor: 'pointer', flexShrink: 0 }}
      >
        Retry
      </button>
    );
    if (this.props.compact) {
      return (
        <div
          role="alert"
          data-widget-crashed=""
          title={message}
          style={{ height: '100%', minHeight: 40, display: 'flex', alignItems: 'center', gap: 6, padding: '4px 8px', boxSizing: 'border-box', color: 'var(--vk-bad)', background: 'color-mix(in srgb, var(--vk-bad) 8%, transparent)' }}
        >
          <span style={{ fontSize: 11, fontWeight: 600, whiteSpace: 'nowrap' }}>Widget crashed</span>
          <span style={{ flex: 1, minWidth: 0, fontSize: 10, color: 'var(--vk-fg-3)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>{message}</span>
          {retry}
        </div>
      );
    }
    return (
      <div
        role="alert"
        data-widget-crashed=""
        style={{
          minHeight: 140,
          borderRadius: 12,
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          justifyContent: 'center',
          gap: 6,
          padding: 12,
          textAlign: 'center',
          background: 'color-mix(in srgb, var(--vk-bad) 8%, transparent)',
          border: '1px solid color-mix(in srgb, var(--vk-bad) 30%, transparent)',
          color: 'var(--vk-bad)',
        }}
      >
        <svg width="22" height="22" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.5} aria-hidden="true">
          <circle cx="12" cy="12" r="9" />
          <path d="M12 7.5v5.5M12 16.2v.3" strokeLinecap="round" />
        </svg>
        <div style={{ fontSize: 12, fontWeight: 600 }}>Widget crashed</div>
        <div style={{ fontSize: 10, maxWidth: 220, color: 'var(--vk-fg-3)' }}>{message}</div>
        {retry}
      </div>
    );
  }
}

export default WidgetRenderer;
