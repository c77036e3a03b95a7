import { Suspense, type ReactNode } from 'react';
import { ScreenErrorBoundary } from './ScreenErrorBoundary';

export function LoadingPlaceholder() {
  return (
    <div
      style={{
        width: '100%',
        height: '100%',
        minHeight: 120,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'var(--vk-bg-0)',
        color: 'var(--vk-accent)',
        fontSize: 14,
      }}
    >
      Loading...
    </div>
  );
}

/**
 * A screen in its own error boundary, with a placeholder until its module has loaded. The
 * wrapper draws no box of its own; `data-slot` names the slot for diagnostics and tests. A
 * `floating` slot holds a part that draws nothing: its error panel floats in a corner.
 */
export function screenSlot(name: string, screen: ReactNode, fallback: ReactNode = <LoadingPlaceholder />, floating = false) {
  return (
    <div key={name} className="vesk-slot" data-slot={name} style={{ display: 'contents' }}>
      <ScreenErrorBoundary screenName={name} floating={floating}>
        <Suspense fallback={fallback}>{screen}</Suspense>
      </ScreenErrorBoundary>
    </div>
  );
}
