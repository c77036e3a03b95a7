// The page's own estimate of the machine's load: how often the high-resolution clock can be
// read in 5 ms, in three rounds with a turn of the event loop between them. A busy machine
// gives the page fewer turns, so fewer reads.

const ROUND_MS = 5;
const ROUNDS = 3;
const IDLE_READS = 150_000;

// A clock that does not move (a frozen test clock) must not hold the page: a round ends after
// this many reads, several times what an idle machine manages in 5 ms.
const MAX_READS = 600_000;

/** Clock reads in one round of `ms` milliseconds. */
export function countReads(ms = ROUND_MS): number {
  const start = performance.now();
  let n = 0;
  while (performance.now() - start < ms && n < MAX_READS) n += 1;
  return n;
}

const yieldToLoop = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The average reads of three rounds; `pause` gives the event loop its turn between them. */
export async function sampleReads(pause: () => Promise<void> = yieldToLoop): Promise<number> {
  let total = 0;
  for (let i = 0; i < ROUNDS; i += 1) {
    if (i > 0) await pause();
    total += countReads();
  }
  return total / ROUNDS;
}

/** The shown load for an average read count: 2..98, with a little noise. */
export function loadFromReads(n: number, random = Math.random): number {
  const load = Math.min(100, Math.max(0, 100 - (n / IDLE_READS) * 100));
  const noisy = load + (random() * 10 - 5);
  return Math.round(Math.min(98, Math.max(2, noisy)));
}
