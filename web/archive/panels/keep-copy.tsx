import { useState } from 'preact/hooks';
import { WORK_ARCHIVE_FILE_NAME } from '../format';
import type { WrittenArchive } from '../write-archive';
import { Progress } from './progress';
import { SealedCopy } from './sealed-copy';
import type { Language } from '../../base';
import { COPY_TEXTS } from './texts';
import type { CopyLibrary, SaveCopy } from './types';
import { useTask } from './use-task';
import { copyFailureText, isAbort } from './wording';

/** Props of {@link KeepCopySection}. */
export interface KeepCopyProps {
  readonly language: Language;
  /** The heading level: a section of the copies panel, or the title of its own panel. */
  readonly heading?: boolean;
  readonly library: Pick<CopyLibrary, 'exportArchive'>;
  readonly save: SaveCopy;
}

type State = { readonly phase: 'idle'; readonly failure?: string } | { readonly phase: 'preparing' } | { readonly phase: 'ready'; readonly copy: WrittenArchive; readonly failure?: string };

/** "Keep a copy": prepares an archive of the open work, shows its code, saves "manuscrit.mirl". */
export function KeepCopySection({ language, library, save, heading = true }: KeepCopyProps) {
  const t = COPY_TEXTS[language];
  const [state, setState] = useState<State>({ phase: 'idle' });
  const task = useTask();

  const prepare = () => {
    const started = task.start(
      (signal) => library.exportArchive(signal),
      (copy) => setState({ phase: 'ready', copy }),
      (error) => setState(isAbort(error) ? { phase: 'idle' } : { phase: 'idle', failure: copyFailureText(error, language, 'write') }),
    );
    if (started) setState({ phase: 'preparing' });
  };
  const saveCopy = async (copy: WrittenArchive) => {
    try {
      await save(copy.bytes, WORK_ARCHIVE_FILE_NAME);
      setState({ phase: 'ready', copy });
    } catch (error) {
      setState({ phase: 'ready', copy, failure: copyFailureText(error, language, 'write') });
    }
  };

  return (
    <section class="copy-section keep-copy" aria-label={t.keepTitle}>
      {heading && <h3>{t.keepTitle}</h3>}
      <p class="copy-intro">{t.keepIntro}</p>
      {state.phase === 'preparing' ? (
        <Progress status={t.preparingWork} cancelLabel={t.cancel} onCancel={() => task.abort()} floating />
      ) : (
        <button type="button" class="copy-prepare" onClick={prepare}>
          {t.prepare}
        </button>
      )}
      {state.phase === 'ready' && <SealedCopy key={state.copy.code} code={state.copy.code} language={language} onSave={() => saveCopy(state.copy)} />}
      {state.phase !== 'preparing' && state.failure && (
        <p class="copy-error" role="alert">
          {state.failure}
        </p>
      )}
    </section>
  );
}
