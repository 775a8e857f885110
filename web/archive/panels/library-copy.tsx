import { useState } from 'preact/hooks';
import { WORKSHOP_ARCHIVE_FILE_NAME } from '../format';
import type { WrittenWorkshop } from '../write-workshop';
import { Progress } from './progress';
import { SealedCopy } from './sealed-copy';
import type { Language } from '../../base';
import { COPY_TEXTS } from './texts';
import type { CopyLibrary, SaveCopy } from './types';
import { useTask } from './use-task';
import { copyDateText, copyFailureText, isAbort, workCountText } from './wording';

/** Props of {@link LibraryCopySection}. */
export interface LibraryCopyProps {
  readonly language: Language;
  readonly library: Pick<CopyLibrary, 'exportWorkshop'>;
  readonly save: SaveCopy;
  /** The heading level: a section of the copies panel, or the title of its own panel. */
  readonly heading?: boolean;
}

type State =
  | { readonly phase: 'idle'; readonly failure?: string }
  | { readonly phase: 'preparing' }
  | { readonly phase: 'ready'; readonly copy: WrittenWorkshop; readonly failure?: string };

/** "Library copy": prepares a workshop archive of every work, shows its code, saves "atelier.mirlworkshop". */
export function LibraryCopySection({ language, library, save, heading = true }: LibraryCopyProps) {
  const t = COPY_TEXTS[language];
  const [state, setState] = useState<State>({ phase: 'idle' });
  const task = useTask();

  const prepare = () => {
    const started = task.start(
      (signal) => library.exportWorkshop(signal),
      (copy) => setState({ phase: 'ready', copy }),
      (error) => setState(isAbort(error) ? { phase: 'idle' } : { phase: 'idle', failure: copyFailureText(error, language, 'workshopWrite') }),
    );
    if (started) setState({ phase: 'preparing' });
  };
  const saveCopy = async (copy: WrittenWorkshop) => {
    try {
      await save(copy.bytes, WORKSHOP_ARCHIVE_FILE_NAME);
      setState({ phase: 'ready', copy });
    } catch (error) {
      setState({ phase: 'ready', copy, failure: copyFailureText(error, language, 'workshopWrite') });
    }
  };

  return (
    <section class="copy-section library-copy" aria-label={t.libraryCopy}>
      {heading && <h3>{t.libraryCopy}</h3>}
      <p class="copy-intro">{t.workshopIntro}</p>
      {state.phase === 'preparing' ? (
        <Progress status={t.preparingWorkshop} cancelLabel={t.cancel} onCancel={() => task.abort()} floating />
      ) : (
        <button type="button" class="copy-prepare" onClick={prepare}>
          {t.prepare}
        </button>
      )}
      {state.phase === 'ready' && (
        <>
          <p class="copy-summary">
            {workCountText(state.copy.count, language)}
            {t.separator}
            <time dateTime={new Date(state.copy.createdAt).toISOString()}>{copyDateText(state.copy.createdAt, language)}</time>
          </p>
          <SealedCopy key={state.copy.code} code={state.copy.code} language={language} onSave={() => saveCopy(state.copy)} />
        </>
      )}
      <p class="copy-note">{t.notTransferred}</p>
      {state.phase !== 'preparing' && state.failure && (
        <p class="copy-error" role="alert">
          {state.failure}
        </p>
      )}
    </section>
  );
}
