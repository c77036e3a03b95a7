import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function Bookmarks({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="Bookmarks" id={id} size={size} />;
}
