// A widget registry whose components are probes, for tests of the screens that mount widgets:
// they check what is mounted (component, id, size), not how a widget looks.
//   vi.mock('../../widgets/registry', async (orig) => (await import('../../test/probeWidgets')).probeRegistry(orig));
import type { WidgetProps, WidgetRegistration } from '../widgets/registry';

export async function probeRegistry(importOriginal: () => Promise<unknown>) {
  const actual = (await importOriginal()) as typeof import('../widgets/registry');
  const probes = new Map<string, WidgetRegistration>();
  const probeOf = (component: string): WidgetRegistration => {
    let reg = probes.get(component);
    if (!reg) {
      const Probe = ({ id, size }: WidgetProps) => (
        <span data-probe={component} data-widget-id={id} data-size={size}>
          {component} body
        </span>
      );
      reg = { component, load: async () => ({ default: Probe }) };
      probes.set(component, reg);
    }
    return reg;
  };
  const widgetRegistry = new Map([...actual.widgetRegistry].map(([id, reg]) => [id, probeOf(reg.component)] as const));
  return { ...actual, widgetRegistry };
}
