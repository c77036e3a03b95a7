// The heights of a long list's items with their running sums (a Fenwick tree): a measured height
// is written, and an item's top or the item at a given offset read, in log(n) steps, so a
// scrolled frame that measures a few items does not add up all ten thousand again.

export class HeightIndex {
  readonly length: number;
  private readonly sizes: Float64Array;
  // tree[i] holds the sum of the `i & -i` heights ending with item i - 1.
  private readonly tree: Float64Array;
  private readonly highBit: number;
  total: number;

  constructor(sizes: Float64Array) {
    this.length = sizes.length;
    this.sizes = sizes;
    this.tree = new Float64Array(sizes.length + 1);
    let total = 0;
    for (let i = 1; i <= sizes.length; i += 1) {
      this.tree[i] += sizes[i - 1];
      total += sizes[i - 1];
      const up = i + (i & -i);
      if (up <= sizes.length) this.tree[up] += this.tree[i];
    }
    this.total = total;
    let bit = 1;
    while (bit * 2 <= sizes.length) bit *= 2;
    this.highBit = bit;
  }

  size(index: number): number {
    return this.sizes[index];
  }

  set(index: number, height: number): void {
    const delta = height - this.sizes[index];
    if (delta === 0) return;
    this.sizes[index] = height;
    this.total += delta;
    for (let i = index + 1; i <= this.length; i += i & -i) this.tree[i] += delta;
  }

  /** The sum of the heights before `index` (the total at `length`). */
  top(index: number): number {
    let sum = 0;
    for (let i = index; i > 0; i -= i & -i) sum += this.tree[i];
    return sum;
  }

  /** The item that covers `y`: the last whose top is at most `y`, within the list. */
  at(y: number): number {
    let count = 0;
    let rest = y;
    for (let bit = this.highBit; bit > 0; bit >>= 1) {
      const next = count + bit;
      if (next <= this.length && this.tree[next] <= rest) {
        count = next;
        rest -= this.tree[next];
      }
    }
    return Math.max(0, Math.min(count, this.length - 1));
  }
}
