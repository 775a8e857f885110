import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { initializeWork, readWorkView } from '../model';
import { fuzz, fuzzIterations } from '../testing';
import { encodeBase64Url } from './base64url';
import { createChannel } from './channel';
import { openChannelCipher } from './envelope';
import { validateSyncMessage, type SyncMessage } from './messages';
import { trialMerge } from './merge';
import { PartCollector } from './parts';

const sender = '0b7e1c9a-3f41-4d2e-9a6b-5c8d7e6f5a4b';
const target = '1c8f2dab-4052-4e3f-8b7c-6d9e8f706b5c';
const request = '2d903ebc-5163-4f40-9c8d-7eaf90817c6d';
const transfer = '3ea14fcd-6274-4051-8d9e-8fb0a1928d7e';
const b64 = (n: number) => encodeBase64Url(new Uint8Array(n).map((_, i) => i));
const digest = b64(32);

const corpus: SyncMessage[] = [
  { type: 'hello', sender, request, vector: b64(5), digest, purpose: 'pairing' },
  { type: 'ack', sender, target, request, digest, pairing: 'credit', transfer, size: 300_000, credit: 3 },
  { type: 'ack', sender, target, request, digest },
  { type: 'update', sender, target, request, update: b64(40) },
  { type: 'update-part', sender, target, request, transfer, index: 1, size: 131_080, update: b64(8) },
  { type: 'presence', sender, update: b64(30), sentAt: 1_700_000_000_000 },
];
const encoder = new TextEncoder();
// A long run under `./mirl fuzz` takes far longer than a test's usual time limit.
const timeout = Math.max(30_000, fuzzIterations(0) * 5);

// Every rejection is an ordinary Error; anything else (a crash of another kind, an accepted
// message that no longer validates) is a fault.
function expectOrdinary(error: unknown): void {
  expect(error).toBeInstanceOf(Error);
}

describe('sync frame readers under mutation', () => {
  it('message validation and the part collector refuse or accept cleanly', async () => {
    const collector = new PartCollector(() => 0);
    await fuzz(
      corpus.map((m) => encoder.encode(JSON.stringify(m))),
      fuzzIterations(3000),
      (input) => {
        let message: SyncMessage;
        try {
          message = validateSyncMessage(JSON.parse(new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(input)));
        } catch (error) {
          expectOrdinary(error);
          return;
        }
        expect(validateSyncMessage(JSON.parse(JSON.stringify(message)))).toEqual(message);
        if (message.type !== 'update-part') return;
        try {
          const whole = collector.add(message);
          if (whole) expect(whole.length).toBe(message.size);
        } catch (error) {
          expect(['MIRL_INVALID_SYNC_PART', 'MIRL_SYNC_PART_LIMIT', 'MIRL_INVALID_SYNC_ENCODING']).toContain((error as Error).message);
        }
        expect(collector.pending.size).toBeLessThanOrEqual(4);
      },
    );
  }, timeout);

  it('the channel cipher opens only its own frames', async () => {
    const channel = createChannel();
    const cipher = await openChannelCipher(channel);
    const frames = await Promise.all(corpus.map((m) => cipher.seal(m)));
    await fuzz(frames, fuzzIterations(1500), async (input) => {
      try {
        const message = await cipher.open(input);
        // Only an unaltered frame authenticates.
        expect(frames.some((f) => f.length === input.length && f.every((b, i) => b === input[i]))).toBe(true);
        expect(validateSyncMessage(message)).toBe(message);
      } catch (error) {
        expect(error).toBeInstanceOf(Error);
      }
    });
  }, timeout);

  it('received updates tried on a scratch copy fail cleanly and never touch the base', async () => {
    const base = new Y.Doc();
    initializeWork(base, 'Le phare', 'Chapitre I', 'Première scène');
    const whole = Y.encodeStateAsUpdate(base);
    const current = readWorkView(base);
    const richer = new Y.Doc();
    Y.applyUpdate(richer, whole);
    const text = readWorkView(richer).scenes[0].text;
    text.insert(0, 'Une ligne. ');
    text.delete(2, 3);
    const seeds = [Y.encodeStateAsUpdate(richer, Y.encodeStateVector(base)), Y.encodeStateAsUpdate(richer)];
    await fuzz(seeds, fuzzIterations(1500), (input) => {
      try {
        trialMerge(whole, input, current);
      } catch (error) {
        expectOrdinary(error);
      }
      expect(Y.encodeStateAsUpdate(base)).toEqual(whole);
    }, { maxGrowth: 256 });
  }, timeout);
});
