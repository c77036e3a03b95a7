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
    return (
      <div
        role="alert"
        style={{
          minHeight: 400,
          height: '100%',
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
        <div style={{ fontSize: 13, color: 'var(--vk-fg-3)', maxWidth: 480 }}>{error.message}</div>
        <button
          type="button"
          onClick={this.retry}
          style={{
            marginTop: 6,
            padding: '8px 16px',
            borderRadius: 'var(--vk-r-1)',
            background: 'var(--vk-accent)',
            color: 'var(--vk-bg-0)',
            fontWeight: 600,
            fontSize: 13,
          }}
        >
          Reload this view
        </button>
      </div>
    );
  }
}

/** Keyed by attempt, so "Reload this view" mounts the screen anew. */
function ScreenAttempt({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}
