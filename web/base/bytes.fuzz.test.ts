import { fuzz, fuzzIterations } from '../testing';
import { fromBase64Url, toBase64Url } from './bytes';

const latin1 = (bytes: Uint8Array) => String.fromCharCode(...bytes);
const seeds = ['', 'AA', 'AAA', 'AAAA', 'SGVsbG8', '-_-_', toBase64Url(new Uint8Array(300).map((_, i) => i))].map((s) => new TextEncoder().encode(s));

test('base64url decoding refuses or round-trips every text', async () => {
  await fuzz(seeds, fuzzIterations(3000), (input) => {
    const text = latin1(input);
    let bytes: Uint8Array;
    try {
      bytes = fromBase64Url(text);
    } catch (error) {
      if ((error as Error).message !== 'Invalid base64url text.') throw error;
      return;
    }
    // Only the canonical form is accepted, so encoding gives the very same text back.
    if (toBase64Url(bytes) !== text) throw new Error(`accepted a non-canonical text ${JSON.stringify(text)}`);
  });
});
