// When the merged state gets written: after enough saves and a quiet time, at rest only, with the
// head of the last append; never while something is unsaved and never after close.
import * as Y from 'yjs';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { readWorkView } from '../model';
import { MERGE_AFTER_BYTES, MERGE_AFTER_RECORDS, MERGE_QUIET_MS } from './merged-state';
import { memoryJournal, writerWith } from './testing';

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

function keptJournal() {
  const journal = memoryJournal();
  const writes: Array<{ head: number; state: Uint8Array }> = [];
  return { journal: { ...journal, mergedState: { write: async (state: Uint8Array, head: number) => (writes.push({ head, state }), true), discard: async () => undefined } }, writes, appended: journal.appended };
}

async function typeSaved(writer: Awaited<ReturnType<typeof writerWith>>, n: number, size = 10): Promise<void> {
  const text = readWorkView(writer.doc).scenes[0].text;
  for (let i = 0; i < n; i++) {
    text.insert(text.length, 'x'.repeat(size));
    await writer.flush();
  }
}

test('written once enough was saved and the work stayed quiet, covering the last head', async () => {
  const { journal, writes, appended } = keptJournal();
  const writer = await writerWith([['Chapitre', ['Scène']]], journal);
  await typeSaved(writer, MERGE_AFTER_RECORDS - 2);
  await vi.advanceTimersByTimeAsync(MERGE_QUIET_MS * 2);
  expect(writes).toEqual([]);

  await typeSaved(writer, 2);
  await vi.advanceTimersByTimeAsync(MERGE_QUIET_MS - 10);
  expect(writes).toEqual([]);
  // Typing again within the quiet time puts the write off.
  readWorkView(writer.doc).scenes[0].text.insert(0, 'encore ');
  await vi.advanceTimersByTimeAsync(MERGE_QUIET_MS - 10);
  expect(writes).toEqual([]);
  await vi.advanceTimersByTimeAsync(MERGE_QUIET_MS);
  expect(writes).toHaveLength(1);
  expect(writes[0].head).toBe(appended.length);
  const copy = new Y.Doc();
  Y.applyUpdate(copy, writes[0].state);
  expect(readWorkView(copy).scenes[0].text.toString()).toBe(readWorkView(writer.doc).scenes[0].text.toString());

  // The count starts again from the state just written.
  await typeSaved(writer, 3);
  await vi.advanceTimersByTimeAsync(MERGE_QUIET_MS * 2);
  expect(writes).toHaveLength(1);
  writer.close();
});

test('a large save alone makes it due; a pending change or closing holds it back', async () => {
  const { journal, writes } = keptJournal();
  const writer = await writerWith([['Chapitre', ['Scène']]], journal);
  await typeSaved(writer, 1, MERGE_AFTER_BYTES);
  // Unsaved when the quiet time ends: it waits for the next save.
  readWorkView(writer.doc).scenes[0].text.insert(0, 'pas encore ');
  vi.advanceTimersByTime(MERGE_QUIET_MS - 1);
  await vi.advanceTimersByTimeAsync(1);
  expect(writes).toEqual([]);
  await vi.advanceTimersByTimeAsync(MERGE_QUIET_MS * 2);
  expect(writes).toHaveLength(1);

  await typeSaved(writer, 1, MERGE_AFTER_BYTES);
  writer.close();
  await vi.advanceTimersByTimeAsync(MERGE_QUIET_MS * 2);
  expect(writes).toHaveLength(1);
});

test('not written while changes from elsewhere wait for their missing parts', async () => {
  const { journal, writes } = keptJournal();
  const writer = await writerWith([['Chapitre', ['Scène']]], journal);
  const remote = new Y.Doc();
  Y.applyUpdate(remote, Y.encodeStateAsUpdate(writer.doc));
  const text = readWorkView(remote).scenes[0].text;
  const base = Y.encodeStateVector(remote);
  text.insert(0, 'un ');
  const middle = Y.encodeStateVector(remote);
  text.insert(0, 'deux ');
  // Only the later change arrives: it cannot be integrated yet.
  Y.applyUpdate(writer.doc, Y.encodeStateAsUpdate(remote, middle), 'sync');
  await writer.flush();
  expect(await writer.keepMergedState()).toBe(false);
  Y.applyUpdate(writer.doc, Y.encodeStateAsUpdate(remote, base), 'sync');
  await writer.flush();
  expect(await writer.keepMergedState()).toBe(true);
  expect(writes).toHaveLength(1);
  writer.close();
});
