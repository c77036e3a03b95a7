import { describe, expect, it } from 'vitest';
import { markChanged, noteReplaced, restoreChanged, takeChanged, takeReplaced } from './changeNotes';

describe('change notes', () => {
  it('a map changed in place gives the keys noted since they were last taken, and those put back', () => {
    const map = {};
    markChanged(map, 'a');
    markChanged(map, 'b');
    markChanged(map, 'a');
    expect([...takeChanged(map)]).toEqual(['a', 'b']);
    expect([...takeChanged(map)]).toEqual([]);
    restoreChanged(map, ['b']);
    expect([...takeChanged(map)]).toEqual(['b']);
  });

  const replaced = (from: readonly number[], at: number) => {
    const next = from.slice();
    next[at] += 100;
    noteReplaced(next, from, at);
    return next;
  };

  it('a list made by replacements gives their places back to the list it came from, then starts a chain of its own', () => {
    const base = [1, 2, 3, 4];
    const last = replaced(replaced(replaced(base, 1), 3), 1);
    expect(takeReplaced(last, base)).toEqual(new Set([1, 3]));
    const next = replaced(last, 0);
    expect(takeReplaced(next, last)).toEqual(new Set([0]));
  });

  it.each([
    { name: 'a list not made from the base', list: () => ({ list: [1, 2], base: [1, 2] }) },
    { name: 'a chain broken by a list made otherwise', list: () => { const base = [1, 2]; return { list: replaced([...replaced(base, 0)], 1), base }; } },
    {
      name: 'a chain longer than is noted',
      list: () => {
        const base = [1, 2];
        let list: number[] = base;
        for (let i = 0; i < 100; i += 1) list = replaced(list, i % 2);
        return { list, base };
      },
    },
  ])('$name: unknown (compared whole)', ({ list }) => {
    const { list: l, base } = list();
    expect(takeReplaced(l, base)).toBeNull();
  });
});
