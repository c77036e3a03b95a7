import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function KanbanBoard({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="KanbanBoard" id={id} size={size} />;
}
