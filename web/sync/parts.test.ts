import { describe, expect, it } from 'vitest';
import { encodeBase64Url } from './base64url';
import type { UpdatePartMessage } from './messages';
import { PartCollector, splitUpdate } from './parts';

const sender = '0b7e1c9a-3f41-4d2e-9a6b-5c8d7e6f5a4b';
const target = '1c8f2dab-4052-4e3f-8b7c-6d9e8f706b5c';
const request = '2d903ebc-5163-4f40-9c8d-7eaf90817c6d';
const transferId = (n: number) => `3ea14fcd-6274-4051-8d9e-${n.toString(16).padStart(12, '0')}`;
const PART = 131_072;

function partsOf(update: Uint8Array, transfer = transferId(0)): UpdatePartMessage[] {
  return [...splitUpdate(update)].map((p) => ({ type: 'update-part', sender, target, request, transfer, index: p.index, size: update.length, update: p.update }));
}

const pattern = (n: number) => new Uint8Array(n).map((_, i) => (i * 31 + 7) & 255);

describe('splitUpdate', () => {
  it.each([
    [131_073, [PART, 1]],
    [3 * PART, [PART, PART, PART]],
  ])('splits %i bytes into parts of %j bytes', (size, lengths) => {
    const parts = [...splitUpdate(pattern(size))];
    expect(parts.map((p) => p.index)).toEqual(lengths.map((_, i) => i));
    expect(parts.map((p) => Math.floor((p.update.length * 3) / 4))).toEqual(lengths);
  });
});

describe('PartCollector', () => {
  it('reassembles parts in any order and ignores an identical repeat', () => {
    const update = pattern(2 * PART + 5);
    const [a, b, c] = partsOf(update);
    const collector = new PartCollector(() => 0);
    expect(collector.add(c)).toBeUndefined();
    expect(collector.add(a)).toBeUndefined();
    expect(collector.add(a)).toBeUndefined();
    expect(collector.add(b)).toEqual(update);
    expect(collector.pending.size).toBe(0);
  });

  it('forgets a transfer whose repeated part differs, or whose part names another sender or size', () => {
    const collector = new PartCollector(() => 0);
    const [a, b] = partsOf(pattern(PART + 1));
    const cases: UpdatePartMessage[] = [
      { ...a, update: encodeBase64Url(pattern(PART).map((x) => x ^ 1)) },
      { ...b, sender: target },
      { ...b, request: sender },
      { ...b, size: PART + 2, update: encodeBase64Url(pattern(2)) },
    ];
    for (const conflicting of cases) {
      collector.add(a);
      expect(() => collector.add(conflicting)).toThrow('MIRL_INVALID_SYNC_PART');
      expect(collector.pending.size).toBe(0);
    }
  });

  it.each([
    ['an index past the end', { index: 2 }],
    ['a short middle part', { index: 0, update: encodeBase64Url(pattern(PART - 1)) }],
    ['a size of 0', { size: 0 }],
  ])('refuses %s without touching other transfers', (_name, change) => {
    const collector = new PartCollector(() => 0);
    collector.add(partsOf(pattern(PART + 1), transferId(9))[0]);
    const [, b] = partsOf(pattern(PART + 1));
    expect(() => collector.add({ ...b, ...change })).toThrow('MIRL_INVALID_SYNC_PART');
    expect([...collector.pending.keys()]).toEqual([transferId(9)]);
  });

  it('holds four transfers and 32 MiB at most; the others continue', () => {
    const collector = new PartCollector(() => 0);
    const updates = [1, 2, 3, 4, 5].map((n) => pattern(PART + n));
    const transfers = updates.map((u, n) => partsOf(u, transferId(n)));
    for (let n = 0; n < 4; n++) collector.add(transfers[n][0]);
    expect(() => collector.add(transfers[4][0])).toThrow('MIRL_SYNC_PART_LIMIT');
    expect(collector.add(transfers[2][1])).toEqual(updates[2]);
    expect(collector.add(transfers[4][0])).toBeUndefined();

    const bytes = new PartCollector(() => 0);
    const big = { ...partsOf(pattern(PART + 1))[0], size: 33_554_432 - PART };
    bytes.add({ ...big, transfer: transferId(1) });
    expect(() => bytes.add({ ...big, transfer: transferId(2), size: PART + 1 })).toThrow('MIRL_SYNC_PART_LIMIT');
    // Exactly at the limit still fits (and a single part completes at once).
    expect(bytes.add({ ...big, transfer: transferId(3), size: PART })).toHaveLength(PART);
  });

  it('forgets a transfer 180 s after its first part; late parts start afresh', () => {
    let now = 1000;
    const collector = new PartCollector(() => now);
    const update = pattern(PART + 1);
    const [a, b] = partsOf(update);
    collector.add(a);
    now += 179_999;
    expect(collector.pending.size).toBe(1);
    now += 1;
    expect(collector.add(b)).toBeUndefined();
    expect(collector.pending.size).toBe(1);
    expect(collector.add(a)).toEqual(update);
  });
});
