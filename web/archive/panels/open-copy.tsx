import { useRef, useState } from 'preact/hooks';
import { checkCopyFileSize, copyFileKind, type CopyFileKind } from '../copy-file';
import { readArchive, type ReadArchive } from '../read-archive';
import { readWorkshop, type ReadWorkshop } from '../read-workshop';
import { Progress } from './progress';
import type { Language } from '../../base';
import { COPY_TEXTS } from './texts';
import type { CopyLibrary } from './types';
import { useTask } from './use-task';
import { copyFailureText, isAbort, versionCountText, workshopLineText, worksAddedText } from './wording';

/** Props of {@link OpenCopySection}. */
export interface OpenCopyProps {
  readonly language: Language;
  readonly library: Pick<CopyLibrary, 'restoreArchive' | 'restoreWorkshop'>;
  /** Called with the id of a work once it is in the library and active. */
  readonly onWorkAdded?: (id: string) => void;
  /** The heading level: a section of the copies panel, or the title of its own panel. */
  readonly heading?: boolean;
}

type State =
  | { readonly phase: 'choose'; readonly failure?: string; readonly result?: string }
  | { readonly phase: 'checking'; readonly kind: CopyFileKind | null }
  | { readonly phase: 'work'; readonly archive: ReadArchive; readonly failure?: string }
  | { readonly phase: 'adding'; readonly archive: ReadArchive }
  | { readonly phase: 'workshop'; readonly workshop: ReadWorkshop; readonly failure?: string }
  | { readonly phase: 'addingWorks'; readonly workshop: ReadWorkshop; readonly cancelling: boolean };

/** The first bytes of a file, enough to tell its kind. */
async function fileHead(file: Blob): Promise<Uint8Array> {
  return new Uint8Array(await file.slice(0, 8).arrayBuffer());
}

/**
 * "Open a copy": checks a chosen work archive or library copy with its code, shows what it holds, and
 * adds it to the library without duplicating what an earlier attempt already added.
 */
export function OpenCopySection({ language, library, onWorkAdded, heading = true }: OpenCopyProps) {
  const t = COPY_TEXTS[language];
  const [file, setFile] = useState<File | null>(null);
  const [code, setCode] = useState('');
  const [state, setState] = useState<State>({ phase: 'choose' });
  const task = useTask();
  const fileField = useRef<HTMLInputElement>(null);
  const busy = state.phase === 'checking' || state.phase === 'adding' || state.phase === 'addingWorks';

  const check = () => {
    if (!file || code.trim() === '') return;
    const chosen = file;
    const typed = code;
    let kind: CopyFileKind | null = null;
    const started = task.start(
      async (signal) => {
        checkCopyFileSize(chosen.size);
        kind = copyFileKind(await fileHead(chosen), chosen.size);
        signal.throwIfAborted();
        setState({ phase: 'checking', kind });
        const bytes = new Uint8Array(await chosen.arrayBuffer());
        signal.throwIfAborted();
        return kind === 'workshop'
          ? ({ phase: 'workshop', workshop: await readWorkshop(bytes, typed, signal) } as const)
          : ({ phase: 'work', archive: await readArchive(bytes, typed, signal) } as const);
      },
      (read) => setState(read),
      (error) =>
        setState(isAbort(error) ? { phase: 'choose' } : { phase: 'choose', failure: copyFailureText(error, language, kind === 'workshop' ? 'workshopOpen' : 'open') }),
    );
    if (started) setState({ phase: 'checking', kind: null });
  };

  const add = (archive: ReadArchive) => {
    const started = task.start(
      () => library.restoreArchive(archive),
      (id) => {
        setState({ phase: 'choose' });
        setFile(null);
        setCode('');
        if (fileField.current) fileField.current.value = '';
        onWorkAdded?.(id);
      },
      (error) => setState({ phase: 'work', archive, failure: copyFailureText(error, language, 'restore') }),
    );
    if (started) setState({ phase: 'adding', archive });
  };

  const addWorks = (workshop: ReadWorkshop) => {
    const started = task.start(
      (signal) => library.restoreWorkshop(workshop, signal),
      (count) => setState({ phase: 'choose', result: worksAddedText(count, language) }),
      (error) => setState({ phase: 'workshop', workshop, failure: isAbort(error) ? t.addStopped : copyFailureText(error, language, 'restore') }),
    );
    if (started) setState({ phase: 'addingWorks', workshop, cancelling: false });
  };
  const cancelAdding = () => {
    if (state.phase !== 'addingWorks' || state.cancelling) return;
    setState({ ...state, cancelling: true });
    task.abort();
  };

  const failure = 'failure' in state ? state.failure : undefined;
  return (
    <section class="copy-section open-copy" aria-label={t.openTitle}>
      {heading && <h3>{t.openTitle}</h3>}
      <form
        class="open-copy-form"
        onSubmit={(e) => {
          e.preventDefault();
          check();
        }}
      >
        {/* The browser's own file button speaks the browser's language: the label stands in for it. */}
        <label class="copy-file">
          <input
            ref={fileField}
            type="file"
            accept=".mirl,.mirlworkshop"
            disabled={busy}
            onChange={(e) => {
              setFile(e.currentTarget.files?.[0] ?? null);
              if (!busy) setState({ phase: 'choose' });
            }}
          />
          <span class="copy-file-button">{t.fileLabel}</span>
          {file && <span class="copy-file-name">{file.name}</span>}
        </label>
        <label class="copy-code-field">
          <span>{t.codeLabel}</span>
          <input type="password" value={code} disabled={busy} autocomplete="off" spellcheck={false} onInput={(e) => setCode(e.currentTarget.value)} />
        </label>
        {state.phase === 'checking' ? (
          <Progress status={state.kind === 'workshop' ? t.checkingAll : t.checking} cancelLabel={t.cancel} onCancel={() => task.abort()} />
        ) : (
          <button type="submit" class="copy-check" disabled={!file || code.trim() === '' || busy}>
            {t.check}
          </button>
        )}
      </form>
      {(state.phase === 'work' || state.phase === 'adding') && (
        <div class="copy-found">
          <p class="copy-found-title">{state.archive.title}</p>
          <p class="copy-found-versions">{versionCountText(state.archive.data.versions.length, language)}</p>
          <p class="copy-note">{t.addNote}</p>
          <button type="button" class="copy-add" disabled={state.phase === 'adding'} onClick={() => state.phase === 'work' && add(state.archive)}>
            {t.add}
          </button>
        </div>
      )}
      {(state.phase === 'workshop' || state.phase === 'addingWorks') && (
        <div class="copy-found">
          <p class="copy-found-title">{t.libraryCopy}</p>
          <ul class="copy-works">
            {state.workshop.books.map((b) => (
              <li key={b.id}>{workshopLineText(b.archive.title, b.archived, b.archive.data.versions.length, language)}</li>
            ))}
          </ul>
          <p class="copy-note">{t.workshopNote}</p>
          <button type="button" class="copy-add-works" disabled={state.phase === 'addingWorks'} onClick={() => state.phase === 'workshop' && addWorks(state.workshop)}>
            {state.phase === 'addingWorks' ? t.openingInLibrary : t.addWorks}
          </button>
          {state.phase === 'addingWorks' && (
            <Progress status={state.cancelling ? t.cancelling : t.addingWorks} cancelLabel={t.cancel} onCancel={cancelAdding} cancelDisabled={state.cancelling} floating />
          )}
        </div>
      )}
      {state.phase === 'choose' && state.result && (
        <p class="copy-result" role="status">
          {state.result}
        </p>
      )}
      {failure && (
        <p class="copy-error" role="alert">
          {failure}
        </p>
      )}
    </section>
  );
}
