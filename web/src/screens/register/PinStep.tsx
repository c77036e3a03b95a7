// Registration steps 2 and 3: create the PIN, then enter it again.
import type { ReactNode } from 'react';
import { PIN_MAX_LENGTH, PinDots, PinKeypad } from '../onboarding/PinKeypad';
import { usePinKeyboard } from '../onboarding/usePinKeyboard';
import { ErrorLine, Group } from './StepParts';

export const PIN_MIN_LENGTH = 4;

const pinDotCount = (entered: number) => Math.min(Math.max(PIN_MIN_LENGTH, entered + 1), PIN_MAX_LENGTH);

export interface PinStepProps {
  orb: ReactNode;
  confirming: boolean;
  entry: string;
  mismatch: boolean;
  error: string | null;
  keysLocked: boolean;
  onDigit(digit: string): void;
  onBack(): void;
  onEnter(): void;
}

export function PinStep({ orb, confirming, entry, mismatch, error, keysLocked, onDigit, onBack, onEnter }: PinStepProps) {
  usePinKeyboard({ onDigit, onBack, onEnter }, !keysLocked);
  return (
    <>
      <Group index={0}>
        {orb}
        <h1 className="vk-step__title">{confirming ? 'Confirm your PIN' : 'Create a PIN'}</h1>
        <p className="vk-step__lead">{confirming ? 'Enter your PIN again to confirm' : 'Create a 4–8 digit PIN to secure your app'}</p>
      </Group>
      <Group index={1}>
        <PinDots count={pinDotCount(entry.length)} filled={entry.length} bad={mismatch} motion={mismatch ? 'shake' : null} />
        <ErrorLine error={error} />
      </Group>
      <Group index={2}>
        <PinKeypad onDigit={onDigit} onBack={onBack} disabled={keysLocked} />
      </Group>
    </>
  );
}
