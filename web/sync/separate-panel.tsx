/** The separation form: the title of an independent copy of the shared work, then the copy opens. */
import { useState } from 'preact/hooks';
import { useChanges } from '../base';
import type { PanelContext } from '../shell';
import { isAbort } from './errors';
import { panelTexts } from './panel-texts';
import { useAction } from './use-action';

/** Asks for the copy's title, prefilled with `proposedTitle`, and makes the copy. */
export function SeparatePanel(props: { ctx: PanelContext; proposedTitle: string }) {
  const { library, prefs } = props.ctx;
  useChanges(library);
  const t = panelTexts(prefs.language).separate;
  const [title, setTitle] = useState(props.proposedTitle);
  const [failed, setFailed] = useState(false);
  const action = useAction(() => library.activeId);
  const submit = () => {
    if (title.trim() === '') return;
    const started = action.start(
      () => library.fork!(title),
      // The copy opens in a new workspace.
      () => undefined,
      (error) => setFailed(!isAbort(error)),
    );
    if (started) setFailed(false);
  };
  const locked = action.running || library.busy;
  return (
    <form
      class="separate-form"
      aria-busy={action.running}
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <p class="separate-note">{t.note}</p>
      <label class="separate-title">
        <span>{t.titleLabel}</span>
        <input type="text" maxLength={160} required autocomplete="off" value={title} disabled={locked} onInput={(e) => setTitle(e.currentTarget.value)} />
      </label>
      {failed && (
        <p class="sync-failure" role="alert">
          {t.failed}
        </p>
      )}
      <div class="sync-actions">
        <button type="submit" disabled={locked || title.trim() === ''}>
          {action.running ? t.working : t.submit}
        </button>
        <button type="button" disabled={locked} onClick={() => props.ctx.openPanel('collaboration')}>
          {t.cancel}
        </button>
      </div>
    </form>
  );
}
