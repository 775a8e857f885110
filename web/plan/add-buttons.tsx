/** The plan's "+" buttons: a scene in a chapter, a chapter (or episode) in a group, a season. */
import { addChapter, addScene, addSeason, checkCapacity, workCounts } from '../model';
import type { PanelContext } from '../shell';
import type { PlanChapter, PlanGroup } from './outline';
import { withCapacityNotice } from './requests';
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

/** Adds a scene at the end of `chapter` and opens it. */
export function AddSceneButton(props: { ctx: PanelContext; chapter: PlanChapter }) {
  const { ctx, chapter } = props;
  const t = planTexts(ctx.prefs.language);
  return (
    <button
      type="button"
      class="plan-add-scene plan-add"
      aria-label={`${t.sceneAdd} +`}
      onClick={(e) =>
        ctx.requestName({
          heading: `${t.sceneAdd} +`,
          initial: '',
          opener: e.currentTarget as HTMLElement,
          action: withCapacityNotice(ctx, (v) => ctx.selectScene(addScene(ctx.writer.doc, chapter.id, v))),
        })
      }
    >
      <PlusLabel text={t.sceneAdd} />
    </button>
  );
}

/** Adds a chapter (an episode in a series) at the end of `group`. */
export function AddChapterButton(props: { ctx: PanelContext; group: PlanGroup }) {
  const { ctx, group } = props;
  const t = planTexts(ctx.prefs.language);
  const label = ctx.work.series !== undefined ? t.episodeAdd : t.chapterAdd;
  return (
    <button
      type="button"
      class="plan-add-chapter plan-add"
      aria-label={`${label} +`}
      onClick={(e) =>
        ctx.requestName({
          heading: `${label} +`,
          initial: '',
          opener: e.currentTarget as HTMLElement,
          action: withCapacityNotice(ctx, (v) => {
            const view = ctx.writer.work;
            const counts = workCounts(view);
            checkCapacity(view, { chapters: counts.chapters + 1, scenes: counts.scenes });
            addChapter(ctx.writer.doc, v, group.id);
          }),
        })
      }
    >
      <PlusLabel text={label} />
    </button>
  );
}

/** Adds a season at the end of a series. */
export function AddSeasonButton(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const t = planTexts(ctx.prefs.language);
  return (
    <button
      type="button"
      class="plan-add-season plan-add"
      aria-label={`${t.seasonAdd} +`}
      onClick={(e) =>
        ctx.requestName({
          heading: `${t.seasonAdd} +`,
          initial: '',
          opener: e.currentTarget as HTMLElement,
          action: (v) => addSeason(ctx.writer.doc, v),
        })
      }
    >
      <PlusLabel text={t.seasonAdd} />
    </button>
  );
}
