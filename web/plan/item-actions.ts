/** What the plan does to one item: rename it, put a scene in the trash, move an episode to a season. */
import { chapterDisplayTitle, renameChapter, renameScene, renameSeason, setEpisodeSeason, setSceneTrashed, type WorkView } from '../model';
import type { PanelContext } from '../shell';
import { refusalText } from './failures';
import { itemKey, type PlanItem } from './moves';
import { readingOrder } from './outline';
import { nameRefusal } from './requests';
import { planTexts } from './texts';

/** The item actions of the plan of `ctx`'s work. */
export interface ItemActions {
  /** Asks for the new name of a season, chapter or scene. */
  rename(item: PlanItem, opener: HTMLElement | null): void;
  /** Puts a scene in the trash; the writing area moves on when it was the open scene. */
  trash(sceneId: string): void;
  /** Asks for the season of an episode. */
  changeSeason(chapterId: string, opener: HTMLElement): void;
}

/** Whether a chapter other than `except` already shows `title`. */
export function chapterTitleTaken(view: WorkView, title: string, except?: string): boolean {
  return view.chapters.some((id) => id !== except && chapterDisplayTitle(view, id) === title);
}

/** Whether a season other than `except` already has `title`. */
export function seasonTitleTaken(view: WorkView, title: string, except?: string): boolean {
  return (view.series?.seasons ?? []).some((s) => s.id !== except && s.title === title);
}

/**
 * The actions on plan items, with their refusal notices. Their name dialogs open under the
 * item's row (anchored at its key).
 */
export function itemActions(ctx: PanelContext): ItemActions {
  const { writer, work } = ctx;
  const language = ctx.prefs.language;
  const t = planTexts(language);
  const series = work.series !== undefined;
  return {
    rename(item, opener) {
      const doc = writer.doc;
      const anchor = itemKey(item);
      if (item.kind === 'season') {
        ctx.requestName({
          heading: t.renameSeason,
          initial: item.title,
          opener,
          anchor,
          action: (v) => renameSeason(doc, item.id, v),
          refusal: nameRefusal('season', { taken: (title) => seasonTitleTaken(writer.work, title, item.id) }),
        });
      } else if (item.kind === 'chapter') {
        ctx.requestName({
          heading: series ? t.renameEpisode : t.renameChapter,
          initial: item.title,
          opener,
          anchor,
          action: (v) => renameChapter(doc, item.id, v),
          refusal: nameRefusal(series ? 'episode' : 'chapter', { taken: (title) => chapterTitleTaken(writer.work, title, item.id) }),
        });
      } else {
        // A blank scene title changes nothing, and the dialog closes as after any rename.
        ctx.requestName({ heading: t.rename, initial: item.title, opener, anchor, action: (v) => renameScene(doc, item.id, v) });
      }
    },
    trash(id) {
      try {
        setSceneTrashed(writer.doc, id, true);
      } catch (error) {
        ctx.showNotice((l) => refusalText(error, l, planTexts(l).keepOneActive));
        return;
      }
      if (id === ctx.sceneId) {
        const first = readingOrder(writer.work)[0];
        if (first) ctx.selectScene(first.id);
      }
    },
    changeSeason(chapterId, opener) {
      const seasons = work.series?.seasons ?? [];
      ctx.requestName({
        heading: t.moveToSeason,
        initial: work.series?.episodeSeasons[chapterId] ?? '',
        options: seasons.map((s) => ({ value: s.id, label: s.title })),
        optionHeading: t.season,
        opener,
        anchor: itemKey({ kind: 'chapter', id: chapterId }),
        action: (v) => setEpisodeSeason(writer.doc, chapterId, v),
      });
    },
  };
}
