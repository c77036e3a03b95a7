// Pieces every registration step shares: the appearing groups and the step indicator.
import type { CSSProperties, ReactNode } from 'react';

export type RegisterStep = 'profile' | 'pin' | 'confirm' | 'wallet' | 'complete';
export const NUMBERED_STEPS: RegisterStep[] = ['profile', 'pin', 'confirm', 'wallet'];

const group = (i: number): CSSProperties => ({ ['--vk-delay' as string]: `${[100, 250, 400, 550][i]}ms` });

export function Group({ index, children }: { index: number; children: ReactNode }) {
  return (
    <div className="vk-step-group vk-appear" style={group(index)}>
      {children}
    </div>
  );
}

export function StepIndicator({ step }: { step: RegisterStep }) {
  const at = NUMBERED_STEPS.indexOf(step);
  return (
    <div className="vk-steps">
      <div className="vk-steps__dots" aria-hidden="true">
        {NUMBERED_STEPS.map((s, i) => (
          <span key={s} className={`vk-steps__dot${i < at ? ' is-done' : ''}${i === at ? ' is-current' : ''}`} />
        ))}
      </div>
      <span className="vk-steps__count" aria-hidden="true">
        {at + 1}/{4}
      </span>
      <span className="vk-sr-only" role="status" aria-live="polite">{`Step ${at + 1} of 4`}</span>
    </div>
  );
}

export function ErrorLine({ error }: { error: string | null }) {
  return (
    <p className="vk-error" role="alert">
      {error}
    </p>
  );
}
