/** The move dialog: target chapter (scenes) and position, as an inline action. */
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { WorkView } from '../model';
import type { Language } from '../base';
import type { PlanItem } from './moves';
import { planOf, shownChapterLabels, shownTitle } from './outline';
import { planTexts } from './texts';

/** The other items of the list `item` would go into: value id, shown title. */
export function positionChoices(view: WorkView, item: PlanItem, chapter: string): { id: string; title: string }[] {
  const plan = planOf(view);
  if (item.kind === 'season') return (view.series?.seasons ?? []).filter((s) => s.id !== item.id);
  if (item.kind === 'chapter') {
    const group = plan.find((g) => g.chapters.some((c) => c.id === item.id));
    return (group?.chapters ?? []).filter((c) => c.id !== item.id);
  }
  const target = plan.flatMap((g) => g.chapters).find((c) => c.id === chapter);
  return (target?.scenes ?? []).filter((s) => s.id !== item.id).map((s) => ({ id: s.id, title: s.title }));
}

/**
 * The dialog. `onMove` runs the move and answers the refusal message, or
 * null on success (the plan then closes the dialog).
 */
export function MoveDialog(props: {
  item: PlanItem;
  work: WorkView;
  language: Language;
  onMove(chapter: string | undefined, before: string | null): string | null;
  onClose(): void;
}) {
  const { item, work, language } = props;
  const t = planTexts(language);
  const [chapter, setChapter] = useState(item.kind === 'scene' ? item.chapter : '');
  const [before, setBefore] = useState('');
  const [error, setError] = useState('');
  const first = useRef<HTMLSelectElement>(null);
  // Focus as it is drawn: keys pressed at once act here, not on what opened it.
  useLayoutEffect(() => first.current?.focus(), []);

  const series = work.series !== undefined;
  const labels = shownChapterLabels(work, language);
  // The other items of the target list are of the moved item's own kind.
  const shown = (title: string) => shownTitle(work, { kind: item.kind, title }, language);
  const choices = positionChoices(work, item, chapter);

  const submit = (e: Event) => {
    e.preventDefault();
    const refusal = props.onMove(item.kind === 'scene' ? chapter : undefined, before === '' ? null : before);
    setError(refusal ?? '');
  };

  return (
    <form
      class="inline-action plan-move-dialog"
      onSubmit={submit}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          // Escape closes the dialog, not the panel behind it.
          e.preventDefault();
          e.stopPropagation();
          props.onClose();
        }
      }}
    >
      <h4>{`${t.move} ${shown(item.title)}`}</h4>
      <p class="plan-note">{item.kind === 'scene' ? t.moveNoteScene : t.moveNoteGroup}</p>
      {item.kind === 'scene' && (
        <label>
          {series ? t.episode : t.chapter}
          <select
            ref={first}
            value={chapter}
            onChange={(e) => {
              setChapter((e.target as HTMLSelectElement).value);
              setBefore('');
            }}
          >
            {work.chapters.map((id) => (
              <option key={id} value={id}>
                {labels.get(id) ?? id}
              </option>
            ))}
          </select>
        </label>
      )}
      <label>
        {t.position}
        <select
          ref={item.kind === 'scene' ? undefined : first}
          value={before}
          onChange={(e) => setBefore((e.target as HTMLSelectElement).value)}
        >
          {choices.map((c) => (
            <option key={c.id} value={c.id}>{`${t.before} ${shown(c.title)}`}</option>
          ))}
          <option value="">{t.atEnd}</option>
        </select>
      </label>
      {error && (
        <p class="plan-move-error" role="alert">
          {error}
        </p>
      )}
      <div class="dialog-buttons">
        <button type="submit">{t.moveButton}</button>
        <button type="button" onClick={props.onClose}>
          {t.cancel}
        </button>
      </div>
    </form>
  );
}
