import type { ReactNode } from 'react';
import { hasBidiControls, splitBidiControls } from './bidiControls';

/** The text with its direction controls drawn as visible marks; no isolation of its own. */
export function bidiParts(text: string): ReactNode {
  if (!hasBidiControls(text)) return text;
  return splitBidiControls(text).map((part, i) =>
    part.kind === 'text' ? (
      part.text
    ) : (
      <span key={i} className="vk-bidi-mark" title="Hidden text-direction character">
        {part.mark}
      </span>
    ),
  );
}

/**
 * Outside text in an isolate of its own, so its direction cannot reorder what stands around it,
 * with its direction controls shown.
 */
export function BidiText({ text }: { text: string }) {
  return <bdi>{bidiParts(text)}</bdi>;
}
