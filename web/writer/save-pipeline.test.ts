import * as Y from 'yjs';
import { SavePipeline } from './save-pipeline';

/** A journal that notes what was sealed ahead and appended; an append can be held open or fail. */
function journal() {
  const sealed: Uint8Array[] = [];
  const appended: Uint8Array[] = [];
  const control = { hold: null as Promise<void> | null, fail: false };
  return {
    sealed,
    appended,
    control,
    sealAhead: (bytes: Uint8Array) => void sealed.push(bytes),
    append: async (bytes: Uint8Array) => {
      appended.push(bytes);
      if (control.hold) await control.hold;
      if (control.fail) throw new Error('disk full');
      return appended.length;
    },
  };
}

/** A document whose every update goes into a pipeline on `j`, and a way to type into it. */
function typing(j: ReturnType<typeof journal>) {
  const pipeline = new SavePipeline(j, () => undefined, () => undefined);
  const doc = new Y.Doc();
  doc.on('update', (update: Uint8Array) => pipeline.add(update));
  const text = doc.getText('scene');
  const type = (s: string) => [...s].forEach((c) => text.insert(text.length, c));
  const paste = (s: string) => text.insert(text.length, s);
  return { pipeline, type, paste, text: () => text.toString() };
}

/** The text a fresh document holds after the given appends. */
function replayed(appends: readonly Uint8Array[]): string {
  const doc = new Y.Doc();
  for (const a of appends) Y.applyUpdate(doc, a);
  return doc.getText('scene').toString();
}

describe('SavePipeline sealing ahead', () => {
  test('the save appends the very bytes sealed ahead, and they hold everything typed', async () => {
    const j = journal();
    const t = typing(j);
    t.type('abc');
    expect(j.sealed).toHaveLength(3);
    await t.pipeline.flush();
    expect(j.appended).toHaveLength(1);
    expect(j.appended[0]).toBe(j.sealed[2]);
    expect(replayed(j.appended)).toBe('abc');
    expect(t.pipeline.state).toBe('saved');
    t.pipeline.stop();
  });

  test('updates that arrive during an append go, alone, into a further append before "saved"', async () => {
    const j = journal();
    const t = typing(j);
    t.type('ab');
    let release = () => undefined as void;
    j.control.hold = new Promise<void>((r) => (release = r));
    const saving = t.pipeline.flush();
    await Promise.resolve();
    const sealedBefore = j.sealed.length;
    t.type('cd');
    // Nothing is sealed ahead while an append runs: the queue still holds what is being written.
    expect(j.sealed).toHaveLength(sealedBefore);
    expect(t.pipeline.state).toBe('pending');
    j.control.hold = null;
    release();
    await saving;
    expect(t.pipeline.state).toBe('saved');
    expect(j.appended).toHaveLength(2);
    expect(replayed(j.appended.slice(0, 1))).toBe('ab');
    expect(replayed(j.appended)).toBe('abcd');
    t.pipeline.stop();
  });

  test.each([
    ['a long run of updates', 20, false],
    ['a retry after a failed save', 3, true],
  ])('%s is merged at the save, whole, without a stale envelope', async (_name, count, failFirst) => {
    const j = journal();
    const t = typing(j);
    j.control.fail = failFirst;
    t.type('x'.repeat(count));
    if (failFirst) {
      await t.pipeline.flush();
      expect(t.pipeline.state).toBe('failed');
      const sealedAtFailure = j.sealed.length;
      t.type('yz');
      // While saving has failed, nothing is sealed ahead.
      expect(j.sealed).toHaveLength(sealedAtFailure);
      j.control.fail = false;
      j.appended.length = 0;
    }
    expect(j.sealed.length).toBeLessThanOrEqual(16);
    await t.pipeline.flush();
    expect(t.pipeline.state).toBe('saved');
    expect(j.appended).toHaveLength(1);
    expect(j.sealed).not.toContain(j.appended[0]);
    expect(replayed(j.appended)).toBe(t.text());
    t.pipeline.stop();
  });

  test('a large paste and the keys after it are not sealed again at each key, and are saved whole', async () => {
    const j = journal();
    const t = typing(j);
    t.type('a');
    expect(j.sealed).toHaveLength(1);
    t.paste('p'.repeat(70_000));
    t.type('bc');
    expect(j.sealed).toHaveLength(1);
    await t.pipeline.flush();
    expect(j.appended).toHaveLength(1);
    expect(replayed(j.appended)).toBe(t.text());
    t.pipeline.stop();
  });
});
