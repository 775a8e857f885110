import { ImportCode, refuse } from '../errors';

// Deflate expands at most about 1032 times, so feeding at most budget / 1032
// input bytes at a time keeps the platform's output of one step near the bytes
// still allowed: a bomb is stopped before it can grow far past its declared size.
const MAX_RATIO = 1032;
const MIN_STEP = 1024;
const MAX_STEP = 65_536;

function decompressor(): DecompressionStream {
  if (typeof DecompressionStream !== 'function') refuse(ImportCode.browser);
  try {
    return new DecompressionStream('deflate-raw');
  } catch {
    return refuse(ImportCode.browser);
  }
}

/**
 * Inflates raw deflate `data` that must give exactly `size` bytes, through the
 * platform's decompression stream. Fails with "MIRL_IMPORT_CONTENT" as soon as
 * the output would pass `size`, when it ends short or the data is damaged, and
 * with "MIRL_IMPORT_BROWSER" when the platform cannot inflate raw deflate.
 */
export async function inflateRaw(data: Uint8Array, size: number): Promise<Uint8Array> {
  const stream = decompressor();
  const output = new Uint8Array(size);
  let produced = 0;
  let fed = 0;
  const source = new ReadableStream<BufferSource>(
    {
      pull(controller) {
        if (fed >= data.length) {
          controller.close();
          return;
        }
        const budget = Math.floor((size - produced) / MAX_RATIO);
        const step = Math.min(MAX_STEP, Math.max(MIN_STEP, budget));
        controller.enqueue(data.subarray(fed, Math.min(data.length, fed + step)) as Uint8Array<ArrayBuffer>);
        fed += step;
      },
    },
    { highWaterMark: 0 },
  );
  const reader = source.pipeThrough(stream).getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (value.length > size - produced) {
        void reader.cancel().catch(() => {});
        refuse(ImportCode.content);
      }
      output.set(value, produced);
      produced += value.length;
    }
  } catch (e) {
    if (e instanceof Error && e.message === ImportCode.content) throw e;
    refuse(ImportCode.content);
  }
  if (produced !== size) refuse(ImportCode.content);
  return output;
}
