import type { Writer } from '../writer';

// Shared by the tests of this folder.

/** Scene titles by chapter title, in plan order, active scenes only. */
export function shape(writer: Writer): string[] {
  const view = writer.work;
  return view.chapters.map((c) => {
    const title = view.chapterTitles[c] ?? c;
    const scenes = view.scenes.filter((s) => s.chapter === c && !s.trashed).map((s) => s.title);
    return `${title}: ${scenes.join(', ')}`;
  });
}
