/** The plan's "+" buttons: a scene in a chapter, a chapter (or episode) in a group, a season. */
import { addChapter, addScene, addSeason, checkCapacity, Limit, workCounts } from '../model';
import type { PanelContext } from '../shell';
import { chapterTitleTaken, seasonTitleTaken } from './item-actions';
import type { PlanChapter, PlanGroup } from './outline';
import { nameRefusal } from './requests';
import { planTexts } from './texts';

/** A label with its "+" drawn apart and hidden from assistive technology. */
function PlusLabel(props: { text: string }) {
  return (
    <>
      {props.text}
      <span class="plan-plus" aria-hidden="true">
        {' +'}
      </span>
    </>
  );
}

/** Where the name dialog of each "+" button opens: right under the button. */
export const addAnchor = {
  scene: (chapterId: string) => `add-scene:${chapterId}`,
  chapter: (groupId: string | null) => `add-chapter:${groupId ?? ''}`,
  season: 'add-season',
} as const;

/** Adds a scene at the end of `chapter` and opens it. */
export function AddSceneButton(props: { ctx: PanelContext; chapter: PlanChapter }) {
  const { ctx, chapter } = props;
  const t = planTexts(ctx.prefs.language);
  const anchor = addAnchor.scene(chapter.id);
  return (
    <>
      <button
        type="button"
        class="plan-add-scene plan-add"
        aria-label={`${t.sceneAdd} +`}
        onClick={(e) =>
          ctx.requestName({
            heading: `${t.sceneAdd} +`,
            initial: '',
            opener: e.currentTarget as HTMLElement,
            anchor,
            action: (v) => ctx.selectScene(addScene(ctx.writer.doc, chapter.id, v)),
            refusal: nameRefusal('scene'),
          })
        }
      >
        <PlusLabel text={t.sceneAdd} />
      </button>
      {ctx.nameDialogAt(anchor)}
    </>
  );
}

/** Adds a chapter (an episode in a series) at the end of `group`. */
export function AddChapterButton(props: { ctx: PanelContext; group: PlanGroup }) {
  const { ctx, group } = props;
  const t = planTexts(ctx.prefs.language);
  const series = ctx.work.series !== undefined;
  const label = series ? t.episodeAdd : t.chapterAdd;
  const anchor = addAnchor.chapter(group.id);
  return (
    <>
      <button
        type="button"
        class="plan-add-chapter plan-add"
        aria-label={`${label} +`}
        onClick={(e) =>
          ctx.requestName({
            heading: `${label} +`,
            initial: '',
            opener: e.currentTarget as HTMLElement,
            anchor,
            action: (v) => {
              const view = ctx.writer.work;
              const counts = workCounts(view);
              checkCapacity(view, { chapters: counts.chapters + 1, scenes: counts.scenes });
              addChapter(ctx.writer.doc, v, group.id);
            },
            refusal: nameRefusal(series ? 'episode' : 'chapter', { taken: (title) => chapterTitleTaken(ctx.writer.work, title) }),
          })
        }
      >
        <PlusLabel text={label} />
      </button>
      {ctx.nameDialogAt(anchor)}
    </>
  );
}

/** Adds a season at the end of a series. */
export function AddSeasonButton(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const t = planTexts(ctx.prefs.language);
  return (
    <>
      <button
        type="button"
        class="plan-add-season plan-add"
        aria-label={`${t.seasonAdd} +`}
        onClick={(e) =>
          ctx.requestName({
            heading: `${t.seasonAdd} +`,
            initial: '',
            opener: e.currentTarget as HTMLElement,
            anchor: addAnchor.season,
            action: (v) => addSeason(ctx.writer.doc, v),
            refusal: nameRefusal('season', {
              taken: (title) => seasonTitleTaken(ctx.writer.work, title),
              full: () => (ctx.writer.work.series?.seasons.length ?? 0) >= Limit.seasonsCreated,
            }),
          })
        }
      >
        <PlusLabel text={t.seasonAdd} />
      </button>
      {ctx.nameDialogAt(addAnchor.season)}
    </>
  );
}
