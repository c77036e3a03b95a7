import type { NameHint } from '../../names';

const TONE = { good: 'var(--vk-good)', warn: 'var(--vk-warn)', muted: 'var(--vk-fg-3)' } as const;

/** The one-line hint under a name or recipient input. */
export function HintLine({ hint, testId }: { hint: NameHint | null; testId: string }) {
  if (!hint) return null;
  return (
    <p className="vk-result" data-testid={testId} data-tone={hint.tone} style={{ color: TONE[hint.tone] }} aria-live="polite">
      {hint.message}
    </p>
  );
}

/** A status or result line, coloured by whether it reports a success. */
export function OutcomeLine({ outcome, testId }: { outcome: { text: string; ok: boolean } | null; testId: string }) {
  if (!outcome || outcome.text === '') return null;
  return (
    <p className={`vk-result ${outcome.ok ? 'vk-result--good' : 'vk-result--bad'}`} data-testid={testId} role="status">
      {outcome.text}
    </p>
  );
}
