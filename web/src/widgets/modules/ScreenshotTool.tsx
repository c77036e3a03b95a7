import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function ScreenshotTool({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="ScreenshotTool" id={id} size={size} />;
}
