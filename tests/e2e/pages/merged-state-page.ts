// Page side of the merged-state durability test: keeps writing a work's merged state, back to
// back, while typing goes on; after a restart, compares what the opening reads with the journal.
import { Y } from '../../../web/testing/yjs';
import { TopLevel, initializeWork, readWorkView } from '../../../web/model';
import { openJournal } from '../../../web/storage';
import { replayUpdates, Writer } from '../../../web/writer';

const scope = globalThis as unknown as { mergedState: unknown };
let savedText = '';
let kept = 0;

function content(doc: Y.Doc): string {
  return JSON.stringify(Object.values(TopLevel).map((name) => doc.getMap(name).toJSON()));
}

scope.mergedState = {
  async start(id: string): Promise<void> {
    const writer = await Writer.open(await openJournal(id), (doc) => initializeWork(doc, 'Durable', 'Chapitre I', 'Première scène'));
    const text = readWorkView(writer.doc).scenes[0].text;
    // A state of a few megabytes, so that each write of it takes a while.
    if (text.length === 0) text.insert(0, 'Une longue nuit de brume sur le quai. '.repeat(60_000));
    await writer.flush();
    let n = 0;
    for (;;) {
      text.insert(text.length, `${n++} `);
      await writer.flush();
      if (writer.state === 'saved') savedText = text.toString();
      if (await writer.keepMergedState()) kept++;
    }
  },
  saved: (): string => savedText,
  kept: (): number => kept,
  /** The journal replayed as it is, and what opening from the kept merged state gives, if one is kept. */
  async read(id: string): Promise<{ text: string; merged: 'valid' | 'differs' | 'none'; setAside: boolean }> {
    const journal = await openJournal(id, { existingOnly: true });
    try {
      const plain = new Y.Doc();
      await replayUpdates(plain, await journal.load(), 'replay');
      const opening = await journal.opening();
      let merged: 'valid' | 'differs' | 'none' = 'none';
      if (opening.merged) {
        const doc = new Y.Doc();
        Y.applyUpdate(doc, opening.merged, 'replay');
        await replayUpdates(doc, opening.updates, 'replay');
        merged = content(doc) === content(plain) ? 'valid' : 'differs';
      }
      return { text: readWorkView(plain).scenes[0].text.toString(), merged, setAside: opening.setAside };
    } finally {
      journal.close();
    }
  },
  /** Opens the work as the app does and answers its first scene's text. */
  async open(id: string): Promise<string> {
    const writer = await Writer.open(await openJournal(id, { existingOnly: true }), () => {
      throw new Error('unexpected empty journal');
    });
    const text = readWorkView(writer.doc).scenes[0].text.toString();
    writer.close();
    return text;
  },
};
