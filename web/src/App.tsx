import { useEffect } from 'react';
import { AppShell } from './frame/AppShell';
import * as S from './frame/screens';
import { NewMessageToaster } from './frame/NewMessageToaster';
import { ScreenErrorBoundary } from './frame/ScreenErrorBoundary';
import { screenSlot } from './frame/screenSlot';
import { StorageRefusalToaster } from './frame/StorageRefusalToaster';
import { AutoLock } from './session/AutoLock';
import { ToastProvider } from './frame/toast';
import { useSettingsStore } from './stores/settingsStore';
import { applyAccent } from './theme/accent';

export function App() {
  const theme = useSettingsStore((s) => s.theme);
  useEffect(() => applyAccent(theme), [theme]);

  return (
    <ToastProvider>
      <ScreenErrorBoundary screenName="App">
        {screenSlot('Relay Bootstrap', <S.RelayBootstrap />, null, true)}
        {screenSlot('Auto Lock', <AutoLock />, null, true)}
        <NewMessageToaster />
        <StorageRefusalToaster />
        <AppShell />
        {S.DevSeeder && screenSlot('Dev Seeder', <S.DevSeeder />, null, true)}
      </ScreenErrorBoundary>
    </ToastProvider>
  );
}
