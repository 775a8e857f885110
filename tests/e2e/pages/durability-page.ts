// Page side of the durability test: types continuously into a real Writer and reports how much
// text it has reported "saved"; after a restart, reads what the journal holds.
import { Y } from '../../../web/testing/yjs';
import { initializeWork, readWorkView } from '../../../web/model';
import { openJournal } from '../../../web/storage';
import { replayUpdates, Writer } from '../../../web/writer';

const scope = globalThis as unknown as { durability: unknown };
let savedText = '';

scope.durability = {
  async start(id: string): Promise<void> {
    const writer = await Writer.open(await openJournal(id), (doc) => initializeWork(doc, 'Durable', 'Chapitre I', 'Première scène'));
    const text = readWorkView(writer.doc).scenes[0].text;
    writer.subscribe(() => {
      if (writer.state === 'saved' && writer.pending.length === 0 && !writer.writing) savedText = text.toString();
    });
    // Bursts of typing with short breaths, as an author types: a save can only be reported once
    // nothing is left to write, and on a loaded machine continuous keystrokes every 3 ms would
    // never leave the journal idle.
    let n = 0;
    const started = performance.now();
    setInterval(() => {
      if ((performance.now() - started) % 250 < 180) text.insert(text.length, `${n++} `);
    }, 3);
  },
  saved: (): string => savedText,
  async read(id: string): Promise<string> {
    const journal = await openJournal(id, { existingOnly: true });
    const doc = new Y.Doc();
    await replayUpdates(doc, await journal.load(), 'replay');
    journal.close();
    return readWorkView(doc).scenes[0].text.toString();
  },
};
