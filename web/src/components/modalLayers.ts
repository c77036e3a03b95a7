// The open modal layers, newest last. Only the newest one can be used: every other child of
// the page's body (the app itself, and any layer below) is made inert, which takes it out of
// the keyboard's reach, the pointer's and the screen reader's at once.
const layers: HTMLElement[] = [];
// What this module made inert, so that it gives back exactly that and nothing another part of
// the page set.
const madeInert = new Set<Element>();

function applyInert(): void {
  const top = layers[layers.length - 1];
  for (const el of madeInert) {
    if (el !== top && top !== undefined && el.parentElement === document.body) continue;
    el.removeAttribute('inert');
    madeInert.delete(el);
  }
  if (top === undefined) return;
  for (const child of document.body.children) {
    if (child === top || child.hasAttribute('inert')) continue;
    child.setAttribute('inert', '');
    madeInert.add(child);
  }
}

/** Puts `layer` (a child of the body) above everything; the returned function takes it away. */
export function openLayer(layer: HTMLElement): () => void {
  layers.push(layer);
  applyInert();
  return () => {
    const at = layers.indexOf(layer);
    if (at >= 0) layers.splice(at, 1);
    applyInert();
  };
}

/** Whether `layer` is the one the user can reach now. */
export function isTopLayer(layer: HTMLElement): boolean {
  return layers[layers.length - 1] === layer;
}
