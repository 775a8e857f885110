import { describe, expect, it } from 'vitest';
import { fuzz, mutate } from './fuzz';
import { prng } from './random';

describe('mutate', () => {
  it('is deterministic for a seed and never touches its input', () => {
    const input = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]);
    const a = prng(7);
    const b = prng(7);
    for (let i = 0; i < 200; i++) expect(mutate(a, input)).toEqual(mutate(b, input));
    expect([...input]).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
  });

  it('names the seed and iteration of a failing case', async () => {
    await expect(
      fuzz([new Uint8Array(4)], 50, (bytes) => {
        if (bytes.length !== 4) throw new Error('changed length');
      }, { seed: 3 }),
    ).rejects.toThrow(/^fuzz seed 3, iteration \d+: changed length$/);
  });
});
