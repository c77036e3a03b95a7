// The one way a failure becomes text for the user. Most failures already carry a sentence of
// ours; the few raw codes and engine texts that reach this point are said in words (what
// happened and what to do), and their raw form is kept in the console.

type Said = (match: RegExpExecArray) => string;

// Raw texts that tell a user nothing, each with what to say instead. Matched anywhere in the
// message, since callers put their own prefix before a relay's answer.
const IN_WORDS: ReadonlyArray<[RegExp, Said]> = [
  [
    /QIV_NAME_NOT_FOUND(?::\s*(\S+))?/,
    (m) => `${m[1] ? `No wallet holds the name ${m[1]}` : 'No wallet holds that name'}. Check the spelling, or ask the person for their wallet address.`,
  ],
  // The EVM library's text when the chain's node gives no usable answer (it is down or unreachable).
  [/could not coalesce error/, () => 'The chain could not be reached, so nothing was sent. Check the wallet’s network connection and try again.'],
  // The web view's text when no capture device meets the request (there is no microphone or camera).
  [/\bInvalid constraint\b|\bRequested device not found\b/, () => 'No microphone or camera was found. Connect one, then try again.'],
];

/** The message a thrown value carries: the EVM library's short form, an error's message, or the value itself. */
export function rawErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error !== null && typeof error === 'object') {
    const { shortMessage, message } = error as { shortMessage?: unknown; message?: unknown };
    if (typeof shortMessage === 'string' && shortMessage !== '') return shortMessage;
    return typeof message === 'string' ? message : '';
  }
  return error === undefined || error === null ? '' : String(error);
}

/**
 * What the user is shown for a failure: its message, or for a raw code or engine text a
 * sentence that says what happened and what to do. Empty when the value carries no text, so a
 * caller can give its own ("… || 'Request failed'").
 */
export function errorText(error: unknown): string {
  const raw = rawErrorText(error);
  for (const [pattern, say] of IN_WORDS) {
    const match = pattern.exec(raw);
    if (match) {
      console.info('[vesk] failure shown in words:', raw);
      return say(match);
    }
  }
  return raw;
}
