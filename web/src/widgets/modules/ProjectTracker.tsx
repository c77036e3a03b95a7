import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function ProjectTracker({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="ProjectTracker" id={id} size={size} />;
}
