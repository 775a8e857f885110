import type { ComponentChildren } from 'preact';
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
  /** Draws what follows the prepared copy: the automatic copies to a folder. */
  readonly autoCopies?: (prepared: PreparedCopy) => ComponentChildren;
}

/** What the section below the prepared copy is told of it. */
export interface PreparedCopy {
  readonly archive: WrittenArchive | null;
  /** The author ticked that the code is stored apart. */
  readonly stored: boolean;
  /** The copy is being prepared. */
  readonly busy: boolean;
}

type State = { readonly phase: 'idle'; readonly failure?: string } | { readonly phase: 'preparing' } | { readonly phase: 'ready'; readonly copy: WrittenArchive; readonly failure?: string };

/** "Keep a copy": prepares an archive of the open work, shows its code, saves "manuscrit.mirl". */
export function KeepCopySection({ language, library, save, heading = true, autoCopies }: KeepCopyProps) {
  const t = COPY_TEXTS[language];
  const [state, setState] = useState<State>({ phase: 'idle' });
  // The tick belongs to one code: a newly prepared copy starts unticked.
  const [storedCode, setStoredCode] = useState<string | null>(null);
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
      {state.phase === 'ready' && (
        <SealedCopy
          key={state.copy.code}
          code={state.copy.code}
          language={language}
          onSave={() => saveCopy(state.copy)}
          onStoredChange={(stored) => setStoredCode(stored ? state.copy.code : null)}
        />
      )}
      {state.phase !== 'preparing' && state.failure && (
        <p class="copy-error" role="alert">
          {state.failure}
        </p>
      )}
      {autoCopies?.({
        archive: state.phase === 'ready' ? state.copy : null,
        stored: state.phase === 'ready' && storedCode === state.copy.code,
        busy: state.phase === 'preparing',
      })}
    </section>
  );
}
