// Direction controls (embeddings, overrides, isolates and the three marks) change the order in
// which the text around them is drawn: "invoice_\u202Efdp.exe" reads "invoice_exe.pdf". Text
// from outside (names, messages, the file names in them) is drawn with each control replaced by
// a visible mark, so what is shown is what was sent.

const CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/;
const CONTROLS_ALL = new RegExp(CONTROLS.source, 'g');

/** The visible stand-in for one direction control: "[U+202E]". */
export function bidiMark(control: string): string {
  return `[U+${control.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0')}]`;
}

export function hasBidiControls(text: string): boolean {
  return CONTROLS.test(text);
}

/** The text with every direction control shown as its mark, for places that take plain text. */
export function showBidiControls(text: string): string {
  return hasBidiControls(text) ? text.replace(CONTROLS_ALL, bidiMark) : text;
}

export type BidiPart = { kind: 'text'; text: string } | { kind: 'control'; mark: string };

/** The text cut into plain runs and the direction controls between them. */
export function splitBidiControls(text: string): BidiPart[] {
  if (!hasBidiControls(text)) return text === '' ? [] : [{ kind: 'text', text }];
  const parts: BidiPart[] = [];
  let from = 0;
  for (const found of text.matchAll(CONTROLS_ALL)) {
    const at = found.index ?? 0;
    if (at > from) parts.push({ kind: 'text', text: text.slice(from, at) });
    parts.push({ kind: 'control', mark: bidiMark(found[0]) });
    from = at + found[0].length;
  }
  if (from < text.length) parts.push({ kind: 'text', text: text.slice(from) });
  return parts;
}
