/** Bringing an untouched copy of the novella made by an earlier layout up to the current one. */
import { chapterDisplayTitle, Origin, renameChapter, renameScene, type ImportDraft, type WorkView } from '../../model';
import { flushSaved, type Writer } from '../../writer';
import { NOVELLA_NUMERALS, NOVELLA_TITLE } from './drafts';

/**
 * The novella as an earlier layout stored it: chapters and scenes titled by the bare numeral and
 * paragraphs separated by blank lines. Only the structure is tested here; texts need the draft.
 */
export function hasEarlierNovellaShape(view: WorkView, title: string): boolean {
  if (view.title !== title || view.series || view.references.length > 0) return false;
  if (view.chapters.length !== NOVELLA_NUMERALS.length || view.scenes.length !== NOVELLA_NUMERALS.length) return false;
  return view.chapters.every((id, i) => {
    const scenes = view.scenes.filter((s) => s.chapter === id);
    return (
      chapterDisplayTitle(view, id) === NOVELLA_NUMERALS[i] &&
      scenes.length === 1 &&
      !scenes[0].trashed &&
      scenes[0].title === NOVELLA_NUMERALS[i]
    );
  });
}

/** The earlier layout's texts equal the draft's with every line break doubled. */
export function hasEarlierNovellaTexts(view: WorkView, draft: ImportDraft): boolean {
  return view.chapters.every((id, i) => {
    const scene = view.scenes.find((s) => s.chapter === id);
    return scene !== undefined && scene.text.toString() === draft.chapters[i].scenes[0].text.replace(/\n/g, '\n\n');
  });
}

/** The journal holds exactly the creation of the work: one update and its "opening" version. */
export async function isUntouchedJournal(writer: Writer): Promise<boolean> {
  const history = writer.journal.history;
  if (!history) return false;
  const [updates, versions] = await Promise.all([writer.journal.load(), history.list()]);
  return updates.length === 1 && versions.length === 1 && versions[0].kind === 'opening';
}

/** Rewrites the earlier novella layout into the current one, in one transaction. */
export function presentNovella(writer: Writer): void {
  const doc = writer.doc;
  const view = writer.work;
  doc.transact(() => {
    view.chapters.forEach((id, i) => {
      const scene = view.scenes.find((s) => s.chapter === id);
      if (!scene) return;
      const text = scene.text.toString();
      // Delete the second break of every pair, last first so that earlier offsets hold.
      const doubled: number[] = [];
      for (let k = 0; k < text.length - 1; k++) {
        if (text[k] === '\n' && text[k + 1] === '\n') doubled.push(k++ + 1);
      }
      for (let j = doubled.length - 1; j >= 0; j--) scene.text.delete(doubled[j], 1);
      renameChapter(doc, id, `Chapitre ${NOVELLA_NUMERALS[i]}`);
      renameScene(doc, scene.id, 'Scène 1');
    });
  }, Origin.examplePresentation);
}

/**
 * Upgrades the novella's work when it is saved, still has the earlier layout with the draft's
 * texts, its journal holds only its creation, and nothing changed while this was tested.
 * `draft` loads the shipped text only when the structure matches.
 */
export async function upgradeEarlierNovella(writer: Writer, draft: () => Promise<ImportDraft>): Promise<void> {
  if (writer.state !== 'saved' || !hasEarlierNovellaShape(writer.work, NOVELLA_TITLE)) return;
  const revision = writer.changeId;
  const untouched = hasEarlierNovellaTexts(writer.work, await draft()) && (await isUntouchedJournal(writer));
  if (untouched && writer.changeId === revision && writer.state === 'saved') {
    presentNovella(writer);
    await flushSaved(writer);
  }
}
