/** The request form: task, passage, instruction, added context and response language. */
import type { Language } from '../base';
import type { WorkView } from '../model';
import type { FormState } from './form-state';
import { AssistanceLimit } from './limits';
import { TASK_TEXTS, TASKS } from './tasks';
import type { AssistanceTexts } from './texts';
import type { Task } from './request-record';

/** Props of {@link RequestForm}. */
export interface RequestFormProps {
  readonly t: AssistanceTexts;
  /** The interface language (task labels). */
  readonly language: Language;
  readonly work: WorkView;
  readonly sceneId: string;
  readonly form: FormState;
  setForm(next: FormState): void;
  chooseTask(task: Task): void;
  prepare(): void;
  /** A refusal or the outcome of the last request, shown above the button. */
  readonly message: { readonly text: string; readonly alert: boolean } | null;
}

/** The form of a new request. */
export function RequestForm(props: RequestFormProps) {
  const { t, form, setForm, work } = props;
  const tasks = TASK_TEXTS[props.language];
  const draft = form.task === 'draft';
  const otherScenes = work.scenes.filter((s) => !s.trashed && s.id !== props.sceneId && !form.scenes.includes(s.id));
  const cards = work.references.filter((r) => !r.archived && !form.cards.includes(r.id));
  const added = form.scenes.length + form.cards.length;
  const sceneName = (id: string) => {
    const s = work.scenes.find((x) => x.id === id);
    return s ? `${s.chapterTitle} · ${s.title}` : '';
  };
  const cardName = (id: string) => work.references.find((r) => r.id === id)?.title ?? '';

  return (
    <form
      class="assistance-form"
      onSubmit={(e) => {
        e.preventDefault();
        props.prepare();
      }}
    >
      <h3 class="panel-section-title" tabIndex={-1}>
        {t.title}
      </h3>
      {props.message && (
        <p class={props.message.alert ? 'assistance-alert' : 'assistance-status'} role={props.message.alert ? 'alert' : 'status'}>
          {props.message.text}
        </p>
      )}
      <fieldset>
        <legend>{t.whatTask}</legend>
        {TASKS.map((task) => (
          <label key={task} class="assistance-check">
            <input type="radio" name="assistance-task" checked={form.task === task} onChange={() => props.chooseTask(task)} />
            <span>{tasks[task].label}</span>
          </label>
        ))}
      </fieldset>
      <fieldset>
        <legend>{draft ? t.draftPlace : t.passage}</legend>
        <label class="assistance-check">
          <input type="radio" name="assistance-scope" checked={form.scope === 'scene'} onChange={() => setForm({ ...form, scope: 'scene' })} />
          <span>{t.wholeScene}</span>
        </label>
        <label class="assistance-check">
          <input type="radio" name="assistance-scope" checked={form.scope === 'selection'} onChange={() => setForm({ ...form, scope: 'selection' })} />
          <span>{draft ? t.draftSelection : t.selectedPassage}</span>
        </label>
        {form.scope === 'selection' && <p class="assistance-note">{t.selectFirst}</p>}
        <label class="assistance-check">
          <input type="checkbox" checked={form.writable} onChange={(e) => setForm({ ...form, writable: e.currentTarget.checked })} />
          <span>{t.allowEdits}</span>
        </label>
        {draft && <p class="assistance-note">{t.draftNote}</p>}
      </fieldset>
      <label class="assistance-field">
        <span>{t.instruction}</span>
        <textarea
          rows={4}
          maxLength={AssistanceLimit.instruction}
          value={form.instruction}
          onInput={(e) => setForm({ ...form, instruction: e.currentTarget.value })}
        />
      </label>
      <fieldset>
        <legend>
          {t.context}
          {added > 0 ? ` (${added})` : ''}
        </legend>
        {form.scenes.map((id) => (
          <p key={id} class="assistance-added">
            <span>{sceneName(id)}</span>
            <button type="button" onClick={() => setForm({ ...form, scenes: form.scenes.filter((x) => x !== id) })}>
              {t.remove}
            </button>
          </p>
        ))}
        {form.cards.map((id) => (
          <p key={id} class="assistance-added">
            <span>{cardName(id)}</span>
            <button type="button" onClick={() => setForm({ ...form, cards: form.cards.filter((x) => x !== id) })}>
              {t.remove}
            </button>
          </p>
        ))}
        {otherScenes.length > 0 && form.scenes.length < AssistanceLimit.selections - 1 && (
          <select
            aria-label={t.addScene}
            value=""
            onChange={(e) => {
              const id = e.currentTarget.value;
              if (id) setForm({ ...form, scenes: [...form.scenes, id] });
            }}
          >
            <option value="">{t.addScene}</option>
            {otherScenes.map((s) => (
              <option key={s.id} value={s.id}>
                {`${s.chapterTitle} · ${s.title}`}
              </option>
            ))}
          </select>
        )}
        {cards.length > 0 && form.cards.length < AssistanceLimit.cards && (
          <select
            aria-label={t.addCard}
            value=""
            onChange={(e) => {
              const id = e.currentTarget.value;
              if (id) setForm({ ...form, cards: [...form.cards, id] });
            }}
          >
            <option value="">{t.addCard}</option>
            {cards.map((c) => (
              <option key={c.id} value={c.id}>
                {c.title}
              </option>
            ))}
          </select>
        )}
        <p class="assistance-note">{t.scopeNote}</p>
      </fieldset>
      <label class="assistance-field">
        <span>{t.responseLanguage}</span>
        <select value={form.language} onChange={(e) => setForm({ ...form, language: e.currentTarget.value === 'en' ? 'en' : 'fr' })}>
          <option value="fr">{t.french}</option>
          <option value="en">{t.english}</option>
        </select>
      </label>
      <button type="submit" class="assistance-primary" disabled={form.instruction.trim() === ''}>
        {t.seeWhatIsSent}
      </button>
      <p class="assistance-status">{t.nothingSent}</p>
    </form>
  );
}
