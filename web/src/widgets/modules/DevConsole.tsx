import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function DevConsole({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="DevConsole" id={id} size={size} />;
}
