// Injected into a running page of the app by the join benchmark: grows the active work to a
// given size in its own journal (scenes of prose in its first chapter), so that the next load
// of the page opens the grown work as an author's would.
import { Y } from '../../web/testing/yjs';
import { addScene, readWorkView, renameWork } from '../../web/model';
import { openCatalog, openJournal } from '../../web/storage';
import { replayUpdates } from '../../web/writer';

const scope = globalThis as unknown as { mirlGrow: unknown };

const SCENE_CHARACTERS = 1_000_000;
const PROSE = 'La mer monte sous le phare, et la lumière tourne au-dessus des rochers noirs. ';

function prose(characters: number): string {
  return PROSE.repeat(Math.ceil(characters / PROSE.length)).slice(0, characters);
}

scope.mirlGrow = {
  /** Renames the active work `title` and adds prose until its whole state is about `bytes`; answers the state's size. */
  async grow(title: string, bytes: number): Promise<number> {
    const catalog = await openCatalog();
    try {
      const id = await catalog.active();
      const entry = (await catalog.list()).find((e) => e.id === id);
      if (!entry) throw new Error('No active work.');
      const journal = await openJournal(entry.legacy ? null : entry.id, { existingOnly: true });
      try {
        const doc = new Y.Doc();
        await replayUpdates(doc, await journal.load(), 'replay');
        const before = Y.encodeStateVector(doc);
        renameWork(doc, title);
        const chapter = readWorkView(doc).chapters[0]!;
        // Each scene costs its text plus a few hundred bytes of structure: leave room for them.
        for (let size = Y.encodeStateAsUpdate(doc).length; bytes - size > 4096; size = Y.encodeStateAsUpdate(doc).length) {
          const scene = addScene(doc, chapter, `Scène ${readWorkView(doc).scenes.length + 1}`);
          const text = readWorkView(doc).scenes.find((s) => s.id === scene)!.text;
          text.insert(0, prose(Math.min(SCENE_CHARACTERS, bytes - size - 4096)));
        }
        await journal.append(Y.encodeStateAsUpdate(doc, before));
        return Y.encodeStateAsUpdate(doc).length;
      } finally {
        journal.close();
      }
    } finally {
      catalog.close();
    }
  },
};
