import { parsePositions, POSITIONS_KEPT, serializePositions } from './positions';

const work = '3f2c1a4e-8b7d-4c6e-9a5b-1d2e3f4a5b6c';
const scene = 'a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d';
const record = (works: unknown) => JSON.stringify({ version: 1, works });

describe('positions', () => {
  test.each([
    ['not JSON', 'nope{'],
    ['nothing stored', null],
    ['another version', JSON.stringify({ version: 2, works: { [work]: { scene, anchor: 1, head: 1, at: 1 } } })],
    ['works not an object', record([])],
  ])('%s reads as no position', (_, text) => {
    expect(parsePositions(text).size).toBe(0);
  });

  test('each entry is checked on its own', () => {
    const good = { scene, anchor: 4, head: 9, at: 1000 };
    const works = {
      [work]: good,
      'not-a-uuid': good,
      ['__proto__']: good,
      'b1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d': { ...good, anchor: -1 },
      'c1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d': { ...good, head: 1.5 },
      'd1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d': { ...good, scene: 'scene' },
      'e1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d': { scene, anchor: 0, head: 0 },
    };
    // A "__proto__" member of the text is an own member of the parsed object: it must not count.
    expect(record(works)).toContain('"__proto__"');
    expect([...parsePositions(record(works))]).toEqual([[work, good]]);
  });

  test('the most recently left works are kept', () => {
    const many = new Map(
      Array.from({ length: POSITIONS_KEPT + 5 }, (_, i) => [`${String(i).padStart(8, '0')}-e5f6-4a7b-8c9d-0e1f2a3b4c5d`, { scene, anchor: i, head: i, at: i }]),
    );
    const kept = parsePositions(serializePositions(many));
    expect(kept.size).toBe(POSITIONS_KEPT);
    expect(Math.min(...[...kept.values()].map((p) => p.at))).toBe(5);
  });
});
