import { isDesktop } from './shell';

export function App() {
  return (
    <main data-testid="app-root" data-desktop={isDesktop() ? 'true' : 'false'}>
      <h1>VESK</h1>
    </main>
  );
}
