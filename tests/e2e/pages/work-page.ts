// Injected into a running page of the app by end-to-end tests: reads what the page has stored
// of its active work, from its real catalog and journal, the way a reload would find it.
import { Y } from '../../../web/testing/yjs';
import { readWorkView, toMarkdown } from '../../../web/model';
import { openCatalog, openJournal } from '../../../web/storage';
import { documentDigest } from '../../../web/sync';
import { replayUpdates } from '../../../web/writer';

const scope = globalThis as unknown as { mirlWork: unknown };

scope.mirlWork = {
  /** The active work as stored: title, Markdown, scene and card counts, digest; and the library's size. */
  async read() {
    const catalog = await openCatalog();
    try {
      const id = await catalog.active();
      const books = await catalog.list();
      const entry = books.find((e) => e.id === id);
      if (!entry) throw new Error('No active work.');
      const journal = await openJournal(entry.legacy ? null : entry.id, { existingOnly: true });
      const doc = new Y.Doc();
      try {
        await replayUpdates(doc, await journal.load(), 'replay');
      } finally {
        journal.close();
      }
      const view = readWorkView(doc);
      return {
        id,
        title: view.title,
        markdown: toMarkdown(view),
        scenes: view.scenes.length,
        cards: view.references.map((r) => `${r.title}: ${r.text.toString()}`),
        digest: await documentDigest(doc),
        room: entry.channel?.room ?? null,
        books: books.length,
      };
    } finally {
      catalog.close();
    }
  },
};
