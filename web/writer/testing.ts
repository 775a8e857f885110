import type * as Y from 'yjs';
import { addChapter, addScene, initializeWork } from '../model';
import type { WriterJournal } from './types';
import { Writer } from './writer';

// Shared by tests across folders: a Writer over a journal kept in memory, and waiting for "saved".

/** A journal in memory; `mark` may be replaced to act while a version is kept. */
export interface MemoryJournal extends WriterJournal {
  appended: Uint8Array[];
  marks: { kind: string; label: string }[];
  failAppends: boolean;
  onMark?: () => void;
}

/** A memory journal with version history. */
export function memoryJournal(): MemoryJournal {
  const journal: MemoryJournal = {
    appended: [],
    marks: [],
    failAppends: false,
    load: async () => [],
    append: async (update) => {
      if (journal.failAppends) throw new Error('disk full');
      journal.appended.push(update);
      return journal.appended.length;
    },
    close: () => undefined,
    history: {
      list: async () => [{ id: 'v0', head: 0, createdAt: 0, kind: 'opening', label: '' }],
      mark: async (kind, label) => {
        journal.marks.push({ kind, label });
        journal.onMark?.();
        return { id: `v${journal.marks.length}`, head: journal.appended.length, createdAt: 0, kind, label };
      },
      replay: async () => [],
    },
  };
  return journal;
}

/**
 * A Writer on a new work "Œuvre" holding, for each entry of `chapters`, a
 * chapter of that title with scenes of the given titles (the first chapter
 * reuses the one the work starts with).
 */
export async function writerWith(chapters: [string, string[]][], journal = memoryJournal()): Promise<Writer> {
  return Writer.open(journal, (doc: Y.Doc) => {
    const [first, ...rest] = chapters;
    initializeWork(doc, 'Œuvre', first[0], first[1][0]);
    const firstId = doc.getMap('work').get('chapters') as Y.Array<string>;
    const id0 = firstId.get(0);
    for (const title of first[1].slice(1)) addScene(doc, id0, title);
    for (const [title, scenes] of rest) {
      const id = addChapter(doc, title, null);
      for (const s of scenes) addScene(doc, id, s);
    }
  });
}

/** Resolves once everything the Writer holds is written and reported "saved". */
export function whenSaved(writer: Writer): Promise<void> {
  return new Promise((resolve) => {
    const check = () => {
      if (writer.state === 'saved' && writer.pending.length === 0 && !writer.writing) {
        stop();
        resolve();
      }
    };
    const stop = writer.subscribe(check);
    check();
  });
}
