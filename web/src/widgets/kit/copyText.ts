/** Writes text to the clipboard; rejects when the clipboard is missing or refuses. */
export function copyText(text: string): Promise<void> {
  try {
    return navigator.clipboard.writeText(text);
  } catch (e) {
    return Promise.reject(e);
  }
}
