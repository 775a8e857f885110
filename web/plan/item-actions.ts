/** What the plan does to one item: rename it, put a scene in the trash, move an episode to a season. */
import { ModelMessage, renameChapter, renameScene, renameSeason, setEpisodeSeason, setSceneTrashed } from '../model';
import type { PanelContext } from '../shell';
import { refusalText } from './failures';
import type { PlanItem } from './moves';
import { readingOrder } from './outline';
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

/** The actions on plan items, with their refusal notices. */
export function itemActions(ctx: PanelContext): ItemActions {
  const { writer, work } = ctx;
  const language = ctx.prefs.language;
  const t = planTexts(language);
  const series = work.series !== undefined;
  return {
    rename(item, opener) {
      const doc = writer.doc;
      if (item.kind === 'season') {
        ctx.requestName({ heading: t.renameSeason, initial: item.title, opener, action: (v) => renameSeason(doc, item.id, v) });
      } else if (item.kind === 'chapter') {
        ctx.requestName({
          heading: series ? t.renameEpisode : t.renameChapter,
          initial: item.title,
          opener,
          action: (v) => renameChapter(doc, item.id, v),
        });
      } else {
        ctx.requestName({
          heading: t.rename,
          initial: item.title,
          opener,
          action: (v) => {
            // The model ignores a blank title; refusing it keeps the dialog open.
            if (v.trim() === '') throw new Error(ModelMessage.chooseSceneTitle);
            renameScene(doc, item.id, v);
          },
        });
      }
    },
    trash(id) {
      try {
        setSceneTrashed(writer.doc, id, true);
      } catch (error) {
        ctx.showNotice(refusalText(error, language, t.keepOneActive));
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
        action: (v) => setEpisodeSeason(writer.doc, chapterId, v),
      });
    },
  };
}
