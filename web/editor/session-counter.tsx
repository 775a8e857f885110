/** The session counter at the bottom right, with its details box. */
import { counterText, elapsedMinutes, formatSigned, isValidGoal, numberFormat } from './session';
import { editorTexts } from './texts';
import { countForm, type Language } from '../base';
import { useMinuteClock, type SessionControl } from './use-session';

/** Props of the session views. */
export interface SessionViewProps {
  session: SessionControl;
  /** The work's word count now. */
  words: number;
  language: Language;
}

const DETAILS_ID = 'session-counter-details';

/** The counter button and, when open, its four rows of details. */
export function SessionCounter(props: SessionViewProps) {
  const { session, words, language } = props;
  const t = editorTexts[language];
  const now = useMinuteClock();
  const delta = words - session.baseline;
  const number = numberFormat(language);
  const goal = session.goal !== '' && isValidGoal(session.goal) ? number.format(Number(session.goal)) : t.noGoal;
  return (
    <div class="session-counter" data-covers-writing="bottom">
      {session.open && (
        <dl class="session-details" id={DETAILS_ID}>
          <dt>{t.sessionWords}</dt>
          <dd>{formatSigned(delta, language)}</dd>
          <dt>{t.wordTarget}</dt>
          <dd>{goal}</dd>
          <dt>{t.openFor}</dt>
          <dd>
            {elapsedMinutes(session.started, now)}
            {t.minutes}
          </dd>
          <dt>{t.work}</dt>
          <dd>
            {number.format(words)} {countForm(language, words, t.words)}
          </dd>
        </dl>
      )}
      <button
        type="button"
        class="session-toggle"
        aria-expanded={session.open}
        aria-controls={session.open ? DETAILS_ID : undefined}
        onClick={() => session.setOpen(!session.open)}
      >
        {counterText(delta, session.goal, language)}
        <span class="session-arrow" aria-hidden="true">
          {session.open ? '⌄' : '⌃'}
        </span>
      </button>
    </div>
  );
}
