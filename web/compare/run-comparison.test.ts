import { describe, expect, it } from 'vitest';
import { compareTexts } from './compare-texts';
import { runComparison, type ComparisonWorker } from './run-comparison';

/** A worker stand-in answering with the real comparison, or with what a test makes it say. */
class FakeWorker extends EventTarget implements ComparisonWorker {
  terminated = false;
  constructor(private readonly answer: (request: unknown) => unknown = compareTexts) {
    super();
  }
  postMessage(message: unknown): void {
    setTimeout(() => {
      const reply = this.answer(message);
      if (!this.terminated && reply !== undefined) this.dispatchEvent(new MessageEvent('message', { data: reply }));
    }, 0);
  }
  terminate(): void {
    this.terminated = true;
  }
}

const signal = () => new AbortController().signal;

describe('runComparison', () => {
  it('answers the checked result and terminates its worker', async () => {
    const worker = new FakeWorker();
    const result = await runComparison('un lac', 'un étang', signal(), { startWorker: () => worker });
    expect(result.parts.map((p) => p.kind)).toEqual(['equal', 'removed', 'added']);
    expect(worker.terminated).toBe(true);
  });

  it('refuses at once when already cancelled', async () => {
    const controller = new AbortController();
    controller.abort();
    let started = false;
    await expect(runComparison('a', 'b', controller.signal, { startWorker: () => ((started = true), new FakeWorker()) })).rejects.toThrow('MIRL_COMPARISON_CANCELLED');
    expect(started).toBe(false);
  });

  it.each([
    ['a reply that does not rebuild the texts', () => new FakeWorker(() => ({ version: 1, result: { detailed: true, parts: [{ kind: 'equal', text: 'a' }] } }))],
    ['an error reply', () => new FakeWorker(() => ({ error: true }))],
    ['a time-out', () => new FakeWorker(() => undefined)],
    ['a worker that cannot start', () => { throw new Error('no worker'); }],
  ])('is unavailable on %s', async (_name, startWorker) => {
    await expect(runComparison('a', 'b', signal(), { startWorker, timeoutMs: 30 })).rejects.toThrow('MIRL_COMPARISON_UNAVAILABLE');
  });

  it('is unavailable when cancelled during the run, and stops its worker', async () => {
    const controller = new AbortController();
    const worker = new FakeWorker(() => undefined);
    const running = runComparison('a', 'b', controller.signal, { startWorker: () => worker });
    controller.abort();
    await expect(running).rejects.toThrow('MIRL_COMPARISON_UNAVAILABLE');
    expect(worker.terminated).toBe(true);
  });
});
