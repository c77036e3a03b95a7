// The decorative stand-in drawn while no QR image exists: three finder squares and cells
// scattered by a generator seeded from the address. It is not a readable code.

export const PLACEHOLDER_CELLS = 21;
const FINDER = 7;

function inFinder(row: number, col: number): [number, number] | null {
  const corners: Array<[number, number]> = [
    [0, 0],
    [0, PLACEHOLDER_CELLS - FINDER],
    [PLACEHOLDER_CELLS - FINDER, 0],
  ];
  for (const [r0, c0] of corners) {
    if (row >= r0 && row < r0 + FINDER && col >= c0 && col < c0 + FINDER) return [row - r0, col - c0];
  }
  return null;
}

function finderCell(r: number, c: number): boolean {
  const ring = r === 0 || r === FINDER - 1 || c === 0 || c === FINDER - 1;
  const centre = r >= 2 && r <= 4 && c >= 2 && c <= 4;
  return ring || centre;
}

/** 32-bit hash: h = h x 31 + code of each character, from 0, modulo 2^32. */
export function addressHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i += 1) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
  return h;
}

/** The pattern's dark cells, row by row. */
export function placeholderCells(address: string): boolean[][] {
  let s = addressHash(address);
  const rows: boolean[][] = [];
  for (let row = 0; row < PLACEHOLDER_CELLS; row += 1) {
    const cells: boolean[] = [];
    for (let col = 0; col < PLACEHOLDER_CELLS; col += 1) {
      const finder = inFinder(row, col);
      if (finder) {
        cells.push(finderCell(finder[0], finder[1]));
        continue;
      }
      s = (Math.imul(s, 1103515245) + 12345) >>> 0;
      cells.push(((s | 0) >> 16) % 3 === 0);
    }
    rows.push(cells);
  }
  return rows;
}
