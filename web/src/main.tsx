import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './theme/global.css';
import './frame/frame.css';
import { App } from './App';
import { settingsStore } from './stores/settingsStore';
import { applyAccent } from './theme/accent';
import { trimFontTokens } from './theme/fontStacks';

document.documentElement.classList.add('dark');
// Before the first draw, so a stored accent never flashes emerald first.
applyAccent(settingsStore.getState().theme);
trimFontTokens();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
