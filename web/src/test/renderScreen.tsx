// Renders a screen inside the frame's providers (navigation and toasts), with a recording nav.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { vi } from 'vitest';
import { NavContext, initialNav, type Nav } from '../frame/nav';
import { ToastProvider } from '../frame/toast';

export function renderScreen(ui: ReactElement) {
  const nav: Nav = {
    ...initialNav(),
    navigate: vi.fn(),
    navigateChat: vi.fn(),
    navigateHub: vi.fn(),
    navigateSettings: vi.fn(),
  };
  const result = render(
    <NavContext.Provider value={nav}>
      <ToastProvider>{ui}</ToastProvider>
    </NavContext.Provider>,
  );
  return { ...result, nav };
}
