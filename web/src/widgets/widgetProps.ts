import type { WidgetSize } from './catalogue';

/** What every widget module's default export takes. */
export interface WidgetProps {
  /** The id under which the widget is mounted (storage keys end with it). */
  id: string;
  size: WidgetSize;
}
