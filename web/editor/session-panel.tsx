/** The content of the `session` panel: this session, the work, and the counter switch. */
import { elapsedMinutes, formatSigned, isValidGoal, numberFormat } from './session';
import type { SessionViewProps } from './session-counter';
import { editorTexts } from './texts';
import { useMinuteClock } from './use-session';

const GOAL_ID = 'session-goal';
const GOAL_HINT_ID = 'session-goal-hint';

/** The session panel; `scenes` is the number of active scenes of the work. */
export function SessionPanel(props: SessionViewProps & { scenes: number }) {
  const { session, words, language } = props;
  const t = editorTexts[language];
  const now = useMinuteClock();
  const number = numberFormat(language);
  const valid = isValidGoal(session.goal);
  return (
    <div class="session-panel">
      <section class="session-group" aria-labelledby="session-this">
        <h4 id="session-this">{t.thisSession}</h4>
        <dl>
          <dt>{t.sessionWords}</dt>
          <dd>{formatSigned(words - session.baseline, language)}</dd>
          <dt>
            <label for={GOAL_ID}>{t.wordTarget}</label>
          </dt>
          <dd>
            <input
              id={GOAL_ID}
              class="session-goal"
              type="text"
              inputMode="numeric"
              maxLength={6}
              autoComplete="off"
              placeholder={t.noGoal}
              title={t.optional}
              aria-describedby={GOAL_HINT_ID}
              aria-invalid={!valid}
              value={session.goal}
              onInput={(e) => session.setGoal((e.currentTarget as HTMLInputElement).value)}
            />
            <span id={GOAL_HINT_ID} class="session-goal-hint">
              {t.optional}
            </span>
          </dd>
          <dt>{t.openFor}</dt>
          <dd>
            {elapsedMinutes(session.started, now)}
            {t.minutes}
          </dd>
        </dl>
        {!valid && (
          <p class="session-goal-invalid" role="alert">
            {t.goalInvalid}
          </p>
        )}
        <p class="session-note">{t.sessionNote}</p>
      </section>
      <section class="session-group" aria-labelledby="session-work">
        <h4 id="session-work">{t.work}</h4>
        <dl>
          <dt>{t.wordsRow}</dt>
          <dd>{number.format(words)}</dd>
          <dt>{t.scenesRow}</dt>
          <dd>{number.format(props.scenes)}</dd>
        </dl>
      </section>
      <label class="session-show-counter">
        <input type="checkbox" checked={session.open} onChange={(e) => session.setOpen((e.currentTarget as HTMLInputElement).checked)} />
        {t.showCounter}
      </label>
    </div>
  );
}
