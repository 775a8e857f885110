// Injected into a running page of the app by end-to-end tests: gives the active work a sync
// channel through the real catalog, and on another device adds the received work as joining
// does (an entry with the channel and the whole work as its bootstrap), so that a reload opens
// it shared on both.
import { Y } from '../../../web/testing/yjs';
import { openCatalog, openJournal } from '../../../web/storage';
import { encodeBase64Url, validateChannel } from '../../../web/sync';
import { replayUpdates } from '../../../web/writer';

const scope = globalThis as unknown as { mirlShare: unknown };

scope.mirlShare = {
  /** Shares the active work under `channel`; answers its title and whole state (base64url). */
  async share(channel: unknown): Promise<{ title: string; bootstrap: string }> {
    const checked = validateChannel(channel);
    const catalog = await openCatalog();
    try {
      const id = await catalog.active();
      const entry = (await catalog.list()).find((e) => e.id === id);
      if (!entry) throw new Error('No active work.');
      await catalog.put({ ...entry, channel: checked });
      const journal = await openJournal(entry.legacy ? null : entry.id, { existingOnly: true });
      const doc = new Y.Doc();
      await replayUpdates(doc, await journal.load(), 'replay');
      journal.close();
      return { title: entry.title, bootstrap: encodeBase64Url(Y.encodeStateAsUpdate(doc)) };
    } finally {
      catalog.close();
    }
  },
  /** Adds the received work as the active one, shared under `channel`. */
  async join(channel: unknown, title: string, bootstrap: string): Promise<string> {
    const checked = validateChannel(channel);
    const catalog = await openCatalog();
    try {
      const id = crypto.randomUUID();
      await catalog.put({ id, title, createdAt: Date.now(), archived: false, legacy: false, ready: false, initial: null, channel: checked, bootstrap });
      await catalog.select(id);
      return id;
    } finally {
      catalog.close();
    }
  },
};
