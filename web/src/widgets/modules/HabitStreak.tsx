import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function HabitStreak({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="HabitStreak" id={id} size={size} />;
}
