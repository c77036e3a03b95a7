import { Component, type ErrorInfo, type ReactNode } from 'react';

export interface ScreenErrorRecord {
  screen: string;
  message: string;
  stack: string;
  time: number;
}

export const MAX_SCREEN_ERRORS = 50;

declare global {
  interface Window {
    __veskErrors?: ScreenErrorRecord[];
  }
}

/** Appends to the page-wide list the diagnostics screen reads, keeping the newest 50. */
export function recordScreenError(screen: string, error: unknown): void {
  if (typeof window === 'undefined') return;
  const list = (window.__veskErrors ??= []);
  const e = error instanceof Error ? error : new Error(String(error));
  list.push({ screen, message: e.message, stack: e.stack ?? '', time: Date.now() });
  while (list.length > MAX_SCREEN_ERRORS) list.shift();
}

interface Props {
  screenName: string;
  /**
   * For a part that draws nothing (the relay session): its panel floats in a corner instead of
   * taking a place in the page's flow, where it would push the rail and screens away.
   */
  floating?: boolean;
  children?: ReactNode;
}

interface State {
  error: Error | null;
  attempt: number;
}

export class ScreenErrorBoundary extends Component<Props, State> {
  state: State = { error: null, attempt: 0 };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`[ScreenErrorBoundary:${this.props.screenName}]`, error, info.componentStack);
    recordScreenError(this.props.screenName, error);
  }

  private retry = () => this.setState((s) => ({ error: null, attempt: s.attempt + 1 }));

  render() {
    const { error, attempt } = this.state;
    if (!error) return <ScreenAttempt key={attempt}>{this.props.children}</ScreenAttempt>;
    const button = (
      <button
        type="button"
        onClick={this.retry}
        style={{
          marginTop: this.props.floating ? 0 : 6,
          padding: this.props.floating ? '6px 12px' : '8px 16px',
          borderRadius: 'var(--vk-r-1)',
          background: 'var(--vk-accent)',
          color: 'var(--vk-bg-0)',
          fontWeight: 600,
          fontSize: 13,
          flexShrink: 0,
        }}
      >
        Reload this view
      </button>
    );
    if (this.props.floating) {
      return (
        <div
          role="alert"
          className="vk-error-float"
          style={{
            position: 'fixed',
            left: 84,
            bottom: 16,
            zIndex: 900,
            maxWidth: 440,
            display: 'flex',
            alignItems: 'center',
            gap: 12,
            padding: '10px 12px',
            borderRadius: 'var(--vk-r-2)',
            border: '1px solid var(--vk-bad)',
            background: 'var(--vk-bg-1)',
            boxShadow: '0 8px 24px rgba(0,0,0,0.3)',
          }}
        >
          <span style={{ fontSize: 20, lineHeight: 1 }}>⚠</span>
          <span style={{ minWidth: 0 }}>
            <span style={{ display: 'block', fontSize: 13, fontWeight: 600, color: 'var(--vk-fg-1)' }}>Something broke in {this.props.screenName}</span>
            <span style={{ display: 'block', fontSize: 12, color: 'var(--vk-fg-3)', overflowWrap: 'anywhere' }}>{error.message}</span>
          </span>
          {button}
        </div>
      );
    }
    // Inside its own slot: as tall as the slot and no taller, scrolling within it if need be.
    return (
      <div
        role="alert"
        style={{
          height: '100%',
          minHeight: 0,
          maxHeight: '100%',
          boxSizing: 'border-box',
          overflow: 'auto',
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          justifyContent: 'center',
          gap: 10,
          textAlign: 'center',
          padding: 24,
        }}
      >
        <div style={{ fontSize: 48, lineHeight: 1 }}>⚠</div>
        <div style={{ fontSize: 18, fontWeight: 600, color: 'var(--vk-fg-1)' }}>Something broke in {this.props.screenName}</div>
        <div style={{ fontSize: 13, color: 'var(--vk-fg-3)', maxWidth: 480, overflowWrap: 'anywhere' }}>{error.message}</div>
        {button}
      </div>
    );
  }
}

/** Keyed by attempt, so "Reload this view" mounts the screen anew. */
function ScreenAttempt({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}
