import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function WorldClock({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="WorldClock" id={id} size={size} />;
}
