import { fireEvent, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { initialWidgetFields, useWidgetStore } from '../../stores/widgetStore';
import { renderScreen } from '../../test/renderScreen';
import { HubHomeScreen } from './HubHomeScreen';

// The shipped catalogue has no preview entry; this one turns the calculator into one.
vi.mock('../../widgets/catalogue', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../widgets/catalogue')>();
  return {
    ...actual,
    getWidgetMeta: (id: string) => {
      const meta = actual.getWidgetMeta(id);
      return meta && id === 'calculator' ? { ...meta, tier: 'demo' as const } : meta;
    },
  };
});

vi.mock('../../widgets/registry', async (orig) => (await import('../../test/probeWidgets')).probeRegistry(orig));

describe('HubHomeScreen with a preview entry', () => {
  it('lists it under Preview with its badge, and the runtime panel marks it Coming Soon', async () => {
    useWidgetStore.setState({ ...initialWidgetFields(), installedWidgets: ['calculator', 'notes'] });
    renderScreen(<HubHomeScreen />);
    await waitFor(() => expect(document.querySelector('[data-hub-loading]')).toBeNull());
    const preview = document.querySelector<HTMLElement>('[data-hub-section="preview"]')!;
    expect(within(preview).getByText('shell ready, data wiring next')).toBeInTheDocument();
    const card = within(preview).getByRole('group', { name: 'Calculator — demo productivity widget' });
    expect(within(card).getByText('Preview')).toBeInTheDocument();
    expect(within(document.querySelector<HTMLElement>('[data-hub-section="live"]')!).getByText('Live', { selector: 'span' })).toBeInTheDocument();
    fireEvent.click(card);
    const panel = document.querySelector<HTMLElement>('[data-hub-runtime="calculator"]')!;
    expect(within(panel).getByText('Coming Soon')).toBeInTheDocument();
  });
});
