// Registration step 1: display name, device alias and whether to remember them.
import { useEffect, useRef, type ReactNode } from 'react';
import { ErrorLine, Group } from './StepParts';

export interface ProfileStepProps {
  orb: ReactNode;
  displayName: string;
  alias: string;
  remember: boolean;
  error: string | null;
  /** False while the step fades in or out. */
  settled: boolean;
  onDisplayName(value: string): void;
  onAlias(value: string): void;
  onRemember(value: boolean): void;
  onBack(): void;
  onContinue(): void;
  /** Enter in the name field with a name: straight on. */
  onEnterName(): void;
}

export function ProfileStep(p: ProfileStepProps) {
  const nameInput = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!p.settled) return;
    const t = setTimeout(() => nameInput.current?.focus(), 200);
    return () => clearTimeout(t);
  }, [p.settled]);

  return (
    <>
      <Group index={0}>
        {p.orb}
        <h1 className="vk-step__title">What should we call you?</h1>
        <p className="vk-step__lead">Pick a display name for your profile. You can change it later.</p>
      </Group>
      <Group index={1}>
        <label className="vk-field">
          <span className="vk-field__label">Display Name</span>
          <input
            ref={nameInput}
            className="vk-input"
            placeholder="e.g. Nightjar"
            value={p.displayName}
            onChange={(e) => p.onDisplayName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.nativeEvent.isComposing && p.displayName.trim() !== '') p.onEnterName();
            }}
          />
        </label>
        <label className="vk-field">
          <span className="vk-field__label">Device Alias</span>
          <input className="vk-input" placeholder="Device alias" value={p.alias} onChange={(e) => p.onAlias(e.target.value)} />
        </label>
        <label className="vk-check">
          <input type="checkbox" checked={p.remember} onChange={(e) => p.onRemember(e.target.checked)} />
          Remember on this machine
        </label>
      </Group>
      <Group index={2}>
        <ErrorLine error={p.error} />
        <div className="vk-row">
          <button type="button" className="vk-btn vk-btn--outline" onClick={p.onBack}>
            Back
          </button>
          <button type="button" className="vk-btn vk-btn--primary" onClick={p.onContinue}>
            Continue
          </button>
        </div>
      </Group>
    </>
  );
}
