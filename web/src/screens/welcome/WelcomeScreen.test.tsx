import { render, screen } from '@testing-library/react';
import { expect, test } from 'vitest';
import { widgetCatalogue } from '../../widgets/catalogue';
import { WelcomeScreen } from './WelcomeScreen';

test('the welcome screen counts the widgets the catalogue offers and claims no end-to-end encryption', () => {
  render(<WelcomeScreen />);
  expect(screen.getByText(`${widgetCatalogue.length} widgets for your command center`)).toBeInTheDocument();
  expect(screen.getByText('PIN-locked app; TLS to a remote relay')).toBeInTheDocument();
  expect(document.body.textContent).not.toMatch(/end-to-end/i);
});
