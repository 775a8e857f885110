import type * as Y from 'yjs';
import { addChapter, addScene, initializeWork } from '../model';
import { checkReceiptBytes, checkReceiptId, type SigningPair, type VersionRecord } from '../storage';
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
export async function writerWith(chapters: [string, string[]][], journal: WriterJournal = memoryJournal()): Promise<Writer> {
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

/** A journal in memory that keeps heads, versions, a signing pair and receipts, as a work database does. */
export interface RecordsJournal extends WriterJournal {
  readonly updates: { head: number; bytes: Uint8Array }[];
  readonly versionRecords: VersionRecord[];
  readonly receipts: Map<string, Uint8Array>;
  /** Set to make appends fail. */
  failAppends: boolean;
  /** Called while the archive data is read, to act in the middle of an operation. */
  onArchiveRead?: () => void;
}

/** A memory journal with history, archive data, a signing pair made on first use and receipts. */
export function recordsJournal(): RecordsJournal {
  let pair: Promise<SigningPair> | null = null;
  let created = 0;
  const journal: RecordsJournal = {
    updates: [],
    versionRecords: [],
    receipts: new Map(),
    failAppends: false,
    load: async (upTo) => journal.updates.filter((u) => upTo === undefined || u.head <= upTo).map((u) => u.bytes),
    append: async (bytes) => {
      if (journal.failAppends) throw new Error('disk full');
      const head = (journal.updates.at(-1)?.head ?? 0) + 1;
      journal.updates.push({ head, bytes });
      return head;
    },
    close: () => undefined,
    history: {
      list: async () => [...journal.versionRecords].sort((a, b) => b.head - a.head || b.createdAt - a.createdAt),
      mark: async (kind, label) => {
        const head = journal.updates.at(-1)?.head;
        if (head === undefined) throw new Error('Save the manuscript before creating a version.');
        const record: VersionRecord = { id: crypto.randomUUID(), head, createdAt: 1_700_000_000_000 + created++, kind, label };
        journal.versionRecords.push(record);
        return record;
      },
      replay: async (id) => {
        const record = journal.versionRecords.find((v) => v.id === id);
        if (!record) throw new Error('Local version not found or unsupported.');
        return journal.updates.filter((u) => u.head <= record.head).map((u) => u.bytes);
      },
    },
    archive: {
      read: async () => {
        journal.onArchiveRead?.();
        return { updates: journal.updates.map((u) => ({ ...u })), versions: [...journal.versionRecords] };
      },
      restore: async () => {
        throw new Error('not kept in memory');
      },
    },
    identity: () => {
      pair ??= crypto.subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, false, ['sign', 'verify']) as Promise<SigningPair>;
      return pair;
    },
    signingPublicKey: async () => (pair ? (await pair).publicKey : null),
    permanence: {
      save: async (id, bytes) => void journal.receipts.set(checkReceiptId(id), checkReceiptBytes(bytes).slice()),
      read: async (id) => journal.receipts.get(checkReceiptId(id)) ?? null,
      list: async (after) =>
        [...journal.receipts.keys()]
          .sort()
          .filter((id) => after === undefined || id > checkReceiptId(after))
          .slice(0, 100),
    },
  };
  return journal;
}
