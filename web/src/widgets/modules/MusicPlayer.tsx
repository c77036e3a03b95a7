import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function MusicPlayer({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="MusicPlayer" id={id} size={size} />;
}
