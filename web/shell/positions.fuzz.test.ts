import { fuzz, fuzzIterations } from '../testing';
import { parsePositions, serializePositions } from './positions';

const text = new TextDecoder();
const encode = (s: string) => new TextEncoder().encode(s);
const seeds = [
  '{"version":1,"works":{"3f2c1a4e-8b7d-4c6e-9a5b-1d2e3f4a5b6c":{"scene":"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d","anchor":4,"head":9,"at":1}}}',
  '{"version":1,"works":{"__proto__":{"scene":1}}}',
  '{"version":1,"works":{}}',
].map(encode);

test('any stored text reads as well-formed positions that survive writing and reading again', async () => {
  await fuzz(seeds, fuzzIterations(3000), (input) => {
    const read = parsePositions(text.decode(input));
    for (const [id, p] of read) {
      if (typeof id !== 'string' || !Number.isSafeInteger(p.anchor) || !Number.isSafeInteger(p.head) || typeof p.scene !== 'string') {
        throw new Error(`accepted a malformed entry ${JSON.stringify([id, p])}`);
      }
    }
    const again = parsePositions(serializePositions(read));
    if (JSON.stringify([...again]) !== JSON.stringify([...read].sort((a, b) => b[1].at - a[1].at))) throw new Error('changed on a round trip');
  });
});
