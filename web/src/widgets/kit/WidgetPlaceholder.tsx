import type { WidgetSize } from '../catalogue';

/** What a widget module shows until its own body is built. */
export function WidgetPlaceholder({ component, id, size }: { component: string; id: string; size: WidgetSize }) {
  return (
    <div
      data-widget-placeholder={component}
      data-widget-id={id}
      data-size={size}
      style={{ height: '100%', minHeight: 40, display: 'flex', alignItems: 'center', justifyContent: 'center', padding: 8, fontSize: 11, color: 'var(--vk-fg-4)', textAlign: 'center' }}
    >
      {component} is not built yet
    </div>
  );
}
