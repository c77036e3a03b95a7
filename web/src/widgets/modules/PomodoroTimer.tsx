import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function PomodoroTimer({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="PomodoroTimer" id={id} size={size} />;
}
