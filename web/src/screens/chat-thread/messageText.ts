// The two passes that turn a message text into blocks: fenced code first, then inline code in
// the text between fences. Everything stays text; nothing is ever read as markup.

export type TextPart =
  | { kind: 'text'; text: string }
  | { kind: 'inline-code'; text: string }
  | { kind: 'code-block'; code: string; language: string };

const FENCE_RE = /```(\w*)\n?([\s\S]*?)```/g;
const INLINE_RE = /`([^`]+)`/g;

function inlineParts(text: string, out: TextPart[]): void {
  let at = 0;
  for (const m of text.matchAll(INLINE_RE)) {
    if (m.index > at) out.push({ kind: 'text', text: text.slice(at, m.index) });
    out.push({ kind: 'inline-code', text: m[1] });
    at = m.index + m[0].length;
  }
  if (at < text.length) out.push({ kind: 'text', text: text.slice(at) });
}

export function parseMessageText(text: string): TextPart[] {
  const out: TextPart[] = [];
  let at = 0;
  for (const m of text.matchAll(FENCE_RE)) {
    if (m.index > at) inlineParts(text.slice(at, m.index), out);
    out.push({ kind: 'code-block', language: m[1], code: m[2].replace(/\n$/, '') });
    at = m.index + m[0].length;
  }
  if (at < text.length) inlineParts(text.slice(at), out);
  return out;
}

const LINK_RE = /https?:\/\/[^\s<>"{}|\\^`[\]]+/g;

/** Every web address in the text, repeats included, in order. */
export function findLinks(text: string): string[] {
  return text.match(LINK_RE) ?? [];
}

/** The host name of an address, or the whole address when it does not parse. */
export function linkHost(url: string): string {
  try {
    return new URL(url).hostname || url;
  } catch {
    return url;
  }
}
