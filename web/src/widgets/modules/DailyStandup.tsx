import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function DailyStandup({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="DailyStandup" id={id} size={size} />;
}
