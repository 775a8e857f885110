import * as Y from 'yjs';
import { initializeWork } from './create';
import { chapterTitleKey, SceneKey, WorkKey, workMap } from './layout';

// Shared by the tests of this folder: documents built through the
// operations, and documents written key by key, as an older or a merged
// device might leave them.

/** A new work with one chapter and one scene. */
export function newWork(title = 'Œuvre', chapter = 'Chapitre I', scene = 'Première scène'): Y.Doc {
  const doc = new Y.Doc();
  initializeWork(doc, title, chapter, scene);
  return doc;
}

/** A raw scene for {@link rawWork}. */
export interface RawScene {
  id: string;
  chapter: string;
  title?: string;
  trashed?: unknown;
  text?: string;
  position?: number;
}

/** A document written key by key: listed chapters, scenes and any extra `work` keys. */
export function rawWork(chapters: string[], scenes: RawScene[], extra: Record<string, unknown> = {}): Y.Doc {
  const doc = new Y.Doc();
  const work = workMap(doc);
  doc.transact(() => {
    work.set(WorkKey.version, 1);
    work.set(WorkKey.title, 'Brut');
    const c = new Y.Array<unknown>();
    work.set(WorkKey.chapters, c);
    c.push(chapters);
    const s = new Y.Array<unknown>();
    work.set(WorkKey.scenes, s);
    for (const raw of scenes) {
      const m = new Y.Map<unknown>();
      s.push([m]);
      m.set(SceneKey.id, raw.id);
      m.set(SceneKey.chapter, raw.chapter);
      m.set(SceneKey.title, raw.title ?? 'Scène');
      m.set(SceneKey.trashed, raw.trashed ?? false);
      m.set(SceneKey.text, new Y.Text(raw.text ?? ''));
      if (raw.position !== undefined) m.set(SceneKey.position, raw.position);
    }
    for (const [k, v] of Object.entries(extra)) work.set(k, v);
  });
  return doc;
}

/** Deterministic UUID-shaped ids for fixtures: uuid(1) = "00000000-0000-4000-8000-000000000001". */
export function uuid(n: number): string {
  return `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
}

/** `chapterTitle/` entries for {@link rawWork}. */
export function titles(map: Record<string, string>): Record<string, string> {
  return Object.fromEntries(Object.entries(map).map(([id, t]) => [chapterTitleKey(id), t]));
}

/** The full state of a document, to show that a refused operation wrote nothing. */
export function stateOf(doc: Y.Doc): string {
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}
