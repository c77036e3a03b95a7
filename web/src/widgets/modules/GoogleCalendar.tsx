import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function GoogleCalendar({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="GoogleCalendar" id={id} size={size} />;
}
