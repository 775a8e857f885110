import { expect, test } from 'vitest';
import { fuzz, fuzzIterations } from '../testing';
import { checkDestinationSecret, DESTINATION_INVALID } from './destination';
import { CODE_1, TOKEN_1 } from './testing';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });
const seeds = [
  { code: CODE_1, token: TOKEN_1, slot: 0, savedAt: null },
  { code: CODE_1, token: TOKEN_1, slot: 1, savedAt: 1_700_000_000_000 },
].map((s) => encoder.encode(JSON.stringify(s)));

test('a destination record’s JSON is read whole or refused with its one code', async () => {
  await fuzz(seeds, fuzzIterations(4000), (input) => {
    let value: unknown;
    try {
      value = JSON.parse(decoder.decode(input));
    } catch {
      return; // the store refuses what does not decode before it reaches the check
    }
    let read;
    try {
      read = checkDestinationSecret(value);
    } catch (error) {
      expect((error as Error).message).toBe(DESTINATION_INVALID);
      return;
    }
    // What is accepted is exactly what was stored, and of the stored form.
    expect(read).toEqual(value);
    expect(read.code).toMatch(/^MIRLR1\.[A-Za-z0-9_-]{43}$/);
    expect(read.savedAt === null || read.savedAt >= 0).toBe(true);
  });
});
