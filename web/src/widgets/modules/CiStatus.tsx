import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function CiStatus({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="CiStatus" id={id} size={size} />;
}
