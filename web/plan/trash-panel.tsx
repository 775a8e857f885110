/** The trash panel: trashed scenes in work order, each with its restore button. */
import { displayLabel } from '../editor';
import { setSceneTrashed } from '../model';
import type { PanelContext } from '../shell';
import { refusalText } from './failures';
import { trashedScenes } from './outline';
import { planTexts } from './texts';

/** The content of the `trash` panel. */
export function TrashPanel(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const language = ctx.prefs.language;
  const t = planTexts(language);
  const scenes = trashedScenes(ctx.work);
  const restore = (id: string) => {
    try {
      setSceneTrashed(ctx.writer.doc, id, false);
    } catch (error) {
      ctx.showNotice((l) => refusalText(error, l, planTexts(l).keepActiveAndUnique));
      return;
    }
    ctx.selectScene(id);
    ctx.openPanel(null);
  };
  if (scenes.length === 0) return <p class="trash-empty">{t.trashEmpty}</p>;
  return (
    <ul class="trash-list">
      {scenes.map((s) => (
        <li key={s.id}>
          <span class="trash-title">{displayLabel(s.title, 'scene', language)}</span>
          <button type="button" aria-label={`${t.restore} ${displayLabel(s.title, 'scene', language)}`} onClick={() => restore(s.id)}>
            {t.restore}
          </button>
        </li>
      ))}
    </ul>
  );
}
