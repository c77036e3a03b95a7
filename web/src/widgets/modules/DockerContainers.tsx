import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function DockerContainers({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="DockerContainers" id={id} size={size} />;
}
