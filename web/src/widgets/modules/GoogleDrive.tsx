import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function GoogleDrive({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="GoogleDrive" id={id} size={size} />;
}
