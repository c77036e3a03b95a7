// Registration steps 2 and 3: create the PIN, then enter it again.
import type { ReactNode } from 'react';
import { PinEntry } from '../onboarding/PinEntry';
import { ErrorLine, Group } from './StepParts';

export interface PinStepProps {
  orb: ReactNode;
  confirming: boolean;
  entry: string;
  mismatch: boolean;
  error: string | null;
  keysLocked: boolean;
  onChange(entry: string): void;
  onEnd(entry: string): void;
}

export function PinStep({ orb, confirming, entry, mismatch, error, keysLocked, onChange, onEnd }: PinStepProps) {
  return (
    <>
      <Group index={0}>
        {orb}
        <h1 className="vk-step__title">{confirming ? 'Confirm your PIN' : 'Create a PIN'}</h1>
        <p className="vk-step__lead">{confirming ? 'Enter your PIN again to confirm' : 'Create a 4–8 digit PIN to secure your app'}</p>
      </Group>
      <Group index={1}>
        <PinEntry entry={entry} onChange={onChange} onEnd={onEnd} paused={keysLocked} bad={mismatch} motion={mismatch ? 'shake' : null}>
          <ErrorLine error={error} />
        </PinEntry>
      </Group>
    </>
  );
}
