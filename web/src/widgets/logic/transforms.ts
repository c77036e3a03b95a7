// The clipboard formatter's ten transformations of a text.

export interface Transform {
  id: string;
  label: string;
  run: (input: string) => string;
}

function toBase64(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

function fromBase64(text: string): string {
  const binary = atob(text.trim());
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

export const TRANSFORMS: Transform[] = [
  { id: 'upper', label: 'UPPER', run: (s) => s.toUpperCase() },
  { id: 'lower', label: 'lower', run: (s) => s.toLowerCase() },
  { id: 'title', label: 'Title', run: (s) => s.replace(/\w\S*/g, (w) => w.charAt(0).toUpperCase() + w.slice(1).toLowerCase()) },
  { id: 'json-pretty', label: 'JSON+', run: (s) => JSON.stringify(JSON.parse(s), null, 2) },
  { id: 'json-minify', label: 'JSON-', run: (s) => JSON.stringify(JSON.parse(s)) },
  { id: 'url-encode', label: 'URL+', run: (s) => encodeURIComponent(s) },
  { id: 'url-decode', label: 'URL-', run: (s) => decodeURIComponent(s) },
  { id: 'base64-encode', label: 'B64+', run: toBase64 },
  { id: 'base64-decode', label: 'B64-', run: fromBase64 },
  { id: 'strip-html', label: 'noHTML', run: (s) => s.replace(/<[^>]*>/g, '') },
];

/** The output of a transformation: its result, or "Error: " and the failure's message. */
export function applyTransform(id: string, input: string): string {
  const t = TRANSFORMS.find((x) => x.id === id);
  if (!t) return `Error: unknown transformation ${id}`;
  try {
    return t.run(input);
  } catch (e) {
    return `Error: ${e instanceof Error ? e.message : String(e)}`;
  }
}
