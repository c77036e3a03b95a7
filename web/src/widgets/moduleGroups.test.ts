import { describe, expect, it } from 'vitest';
import { WIDGET_MODULE_GROUPS, widgetModuleChunk } from './moduleGroups';
import { widgetRegistry } from './registry';

describe('widget module files', () => {
  it('puts every registered widget in exactly one file', () => {
    const grouped = Object.values(WIDGET_MODULE_GROUPS).flat();
    const registered = new Set([...widgetRegistry.values()].map((r) => r.component));
    expect(new Set(grouped).size).toBe(grouped.length);
    expect(new Set(grouped)).toEqual(registered);
  });

  it('names the file of a widget module and of nothing else', () => {
    expect(widgetModuleChunk('/app/web/src/widgets/modules/Calculator.tsx')).toBe('widgets-planning');
    expect(widgetModuleChunk('/app/web/src/widgets/modules/Calculator.test.tsx')).toBeUndefined();
    expect(widgetModuleChunk('/app/web/src/widgets/kit/index.ts')).toBeUndefined();
    expect(widgetModuleChunk('/app/web/src/screens/hub-home/HubHomeScreen.tsx')).toBeUndefined();
  });
});
