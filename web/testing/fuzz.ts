/**
 * Seeded mutation fuzzing of byte parsers. `./mirl test` runs a bounded number of
 * iterations; `./mirl fuzz` sets MIRL_FUZZ_ITERATIONS (and MIRL_FUZZ_SEED) for a long run.
 */
import { below, pick, prng } from './random';

// Defined by the browser test project, where there is no process.
declare const __MIRL_FUZZ_ENV__: Record<string, string> | undefined;

function setting(name: string): string | undefined {
  if (typeof process !== 'undefined') return process.env[name];
  return typeof __MIRL_FUZZ_ENV__ !== 'undefined' ? __MIRL_FUZZ_ENV__[name] : undefined;
}

/** How many mutations a fuzz test runs: small by default, large under `./mirl fuzz`. */
export function fuzzIterations(bounded: number): number {
  const env = setting('MIRL_FUZZ_ITERATIONS');
  const n = env ? Number.parseInt(env, 10) : NaN;
  return Number.isFinite(n) && n > 0 ? n : bounded;
}

/** The first seed of a fuzz run; a long run can start elsewhere to explore new inputs. */
export function fuzzSeed(fallback = 1): number {
  const env = setting('MIRL_FUZZ_SEED');
  const n = env ? Number.parseInt(env, 10) : NaN;
  return Number.isFinite(n) ? n : fallback;
}

const INTERESTING = [0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe, 0x20, 0x0a, 0x22, 0x5c, 0x7b, 0x7d];

/** One mutated copy of `input`: flipped bits, interesting bytes, cuts, growth, duplicated or swapped spans. */
export function mutate(random: () => number, input: Uint8Array, maxGrowth = 4096): Uint8Array {
  let bytes = input.slice();
  const rounds = 1 + below(random, 4);
  for (let r = 0; r < rounds; r++) {
    const len = bytes.length;
    switch (below(random, 8)) {
      case 0: // flip one bit
        if (len) bytes[below(random, len)] ^= 1 << below(random, 8);
        break;
      case 1: // an interesting byte
        if (len) bytes[below(random, len)] = pick(random, INTERESTING);
        break;
      case 2: // an interesting 32-bit big-endian number, to forge sizes and offsets
        if (len >= 4) {
          const at = below(random, len - 3);
          const v = pick(random, [0, 1, 0x7fffffff, 0xffffffff, 0x80000000, len, len + 1, below(random, 1 << 30)]);
          new DataView(bytes.buffer, bytes.byteOffset).setUint32(at, v >>> 0, random() < 0.5);
        }
        break;
      case 3: // cut the end
        bytes = bytes.slice(0, below(random, len + 1));
        break;
      case 4: { // grow at the end
        const extra = new Uint8Array(below(random, maxGrowth + 1));
        for (let i = 0; i < extra.length; i++) extra[i] = below(random, 256);
        const next = new Uint8Array(len + extra.length);
        next.set(bytes);
        next.set(extra, len);
        bytes = next;
        break;
      }
      case 5: { // duplicate a span
        if (!len) break;
        const from = below(random, len);
        const to = Math.min(len, from + 1 + below(random, 64));
        const at = below(random, len + 1);
        const span = bytes.slice(from, to);
        const next = new Uint8Array(len + span.length);
        next.set(bytes.subarray(0, at));
        next.set(span, at);
        next.set(bytes.subarray(at), at + span.length);
        bytes = next;
        break;
      }
      case 6: { // remove a span
        if (!len) break;
        const from = below(random, len);
        const to = Math.min(len, from + 1 + below(random, 64));
        const next = new Uint8Array(len - (to - from));
        next.set(bytes.subarray(0, from));
        next.set(bytes.subarray(to), from);
        bytes = next;
        break;
      }
      default: // random byte
        if (len) bytes[below(random, len)] = below(random, 256);
    }
  }
  return bytes;
}

/**
 * Runs `check` on `iterations` mutations of the seed inputs. `check` throws on a real
 * fault (an unexpected error kind, a hang guard, an accepted input with wrong content);
 * the failing seed and iteration are in the message so the case can be replayed.
 */
export async function fuzz(
  seeds: readonly Uint8Array[],
  iterations: number,
  check: (input: Uint8Array) => void | Promise<void>,
  options: { seed?: number; maxGrowth?: number } = {},
): Promise<void> {
  const seed = options.seed ?? fuzzSeed();
  const random = prng(seed);
  for (let i = 0; i < iterations; i++) {
    const input = mutate(random, pick(random, seeds), options.maxGrowth);
    try {
      await check(input);
    } catch (e) {
      const message = e instanceof Error ? e.message : String(e);
      throw new Error(`fuzz seed ${seed}, iteration ${i}: ${message}`);
    }
  }
}
