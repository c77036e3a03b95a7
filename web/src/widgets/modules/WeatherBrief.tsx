import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function WeatherBrief({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="WeatherBrief" id={id} size={size} />;
}
