// Renders a screen the way the main layout does: inside the toast provider and a navigation
// context whose calls are recorded.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { vi } from 'vitest';
import { initialNav, NavContext, type Nav } from '../frame/nav';
import { ToastProvider } from '../frame/toast';

export function renderScreen(ui: ReactElement) {
  const nav: Nav = {
    ...initialNav(),
    navigate: vi.fn(),
    navigateChat: vi.fn(),
    navigateHub: vi.fn(),
    navigateSettings: vi.fn(),
  };
  const view = render(
    <ToastProvider>
      <NavContext.Provider value={nav}>{ui}</NavContext.Provider>
    </ToastProvider>,
  );
  return { ...view, nav };
}
