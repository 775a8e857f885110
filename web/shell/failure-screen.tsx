/** The screen shown when the workshop could not open. */
import { useEffect, useMemo, useState } from 'preact/hooks';
import type { Language } from '../base';
import { SingleFlight } from './single-flight';
import { shellTexts } from './texts';

/** A work the user may open instead. */
export interface StartupChoice {
  id: string;
  title: string;
}

/** What the failure screen needs from the outside. */
export interface FailureScreenProps {
  language: Language;
  locked: boolean;
  /** Lists the works that can be opened. */
  listChoices(): Promise<StartupChoice[]>;
  /** Boots the workshop on one work; resolves when its workspace is drawn. */
  openWork(id: string): Promise<void>;
  /** Reloads the page. */
  reload(): void;
  /** The recovery reader's download control, when available. */
  readerControl?: preact.ComponentChildren;
}

type Status = 'idle' | 'listing' | 'opening' | 'listFailed' | 'openFailed';

/** The opening failure screen, locked or not. */
export function FailureScreen(props: FailureScreenProps) {
  const t = shellTexts(props.language);
  const flight = useMemo(() => new SingleFlight(), []);
  const [, redraw] = useState(0);
  const [status, setStatus] = useState<Status>('idle');
  const [choices, setChoices] = useState<StartupChoice[] | null>(null);
  useEffect(() => () => flight.dispose(), [flight]);
  const changed = () => redraw((n) => n + 1);

  const list = () =>
    flight.run(
      () => {
        setStatus('listing');
        return props.listChoices();
      },
      (found) => {
        setChoices(found);
        setStatus('idle');
      },
      () => setStatus('listFailed'),
      changed,
    );

  const open = (id: string) => {
    // Only a work from the list just shown can be opened.
    if (!choices?.some((c) => c.id === id)) return;
    flight.run(
      () => {
        setStatus('opening');
        return props.openWork(id);
      },
      () => setStatus('idle'),
      () => setStatus('openFailed'),
      changed,
    );
  };

  const busy = flight.busy;
  return (
    <section class="opening-failure" aria-labelledby="opening-failure-title">
      <h1 id="opening-failure-title">{t.failureTitle}</h1>
      <p>{props.locked ? t.failureLocked : t.failureKept}</p>
      <div class="failure-actions">
        <button type="button" disabled={busy} onClick={() => !busy && props.reload()}>
          {t.retry}
        </button>
        {!props.locked && (
          <button type="button" disabled={busy} onClick={list}>
            {t.chooseAnother}
          </button>
        )}
      </div>
      {!props.locked && (
        <>
          {status === 'listing' && <p role="status">{t.lookingForWorks}</p>}
          {status === 'opening' && <p role="status">{t.openingWork}</p>}
          {status === 'listFailed' && <p role="alert">{t.listUnavailable}</p>}
          {status === 'openFailed' && <p role="alert">{t.workUnavailable}</p>}
          {choices && (
            <section class="other-works">
              <h2>{t.otherWorks}</h2>
              {choices.length === 0 ? (
                <p>{t.noOtherWork}</p>
              ) : (
                <ul>
                  {choices.map((c) => (
                    <li key={c.id}>
                      <button type="button" disabled={busy} onClick={() => open(c.id)}>
                        {c.title}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </section>
          )}
          <details class="kept-copy">
            <summary>{t.keptCopy}</summary>
            {props.readerControl}
          </details>
        </>
      )}
    </section>
  );
}
