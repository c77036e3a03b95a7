import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function CalendarAgenda({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="CalendarAgenda" id={id} size={size} />;
}
