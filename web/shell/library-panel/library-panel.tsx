/** The library panel: works, archived works, creation, details and erasure. */
import { useState } from 'preact/hooks';
import type { Language } from '../../base';
import { ImportControl } from '../../import';
import type { BookEntry, LibraryLike } from '../contract';
import { DetailsDialog } from './details-dialog';
import { EraseDialog } from './erase-dialog';
import { LIBRARY_PANEL_TEXTS } from './texts';

type Running = 'opening' | 'creating' | 'archiving' | 'returning' | 'preparingExample' | null;

/** The works on this device and what can be done with them. */
export function LibraryPanel(props: {
  library: LibraryLike;
  language: Language;
  showNotice(text: string): void;
  openWork(id: string): Promise<void>;
}) {
  const { library, language } = props;
  const t = LIBRARY_PANEL_TEXTS[language];
  const [running, setRunning] = useState<Running>(null);
  const [failed, setFailed] = useState(false);
  const [creating, setCreating] = useState(false);
  const [newTitle, setNewTitle] = useState('');
  const [detailsFor, setDetailsFor] = useState<string | null>(null);
  const [eraseFor, setEraseFor] = useState<string | null>(null);
  const [status, setStatus] = useState('');
  const [createError, setCreateError] = useState('');

  const books = library.books.filter((b) => !b.archived);
  const archived = library.books.filter((b) => b.archived);

  const act = async (kind: Running, task: () => Promise<unknown>) => {
    if (running || library.busy) return;
    setRunning(kind);
    setFailed(false);
    setStatus('');
    try {
      await task();
    } catch {
      setFailed(true);
    } finally {
      setRunning(null);
    }
  };

  const entryLine = (b: BookEntry) => {
    const parts: string[] = [];
    if (b.details?.author) parts.push(b.details.author);
    if (b.example) parts.push(t.example);
    if (b.id === library.activeId) parts.push(t.open);
    else if (b.ready === false) parts.push(t.resume);
    return parts.join(' · ');
  };

  const done = (message: string) => {
    setDetailsFor(null);
    setEraseFor(null);
    setStatus(message);
  };

  return (
    <div class="library-panel">
      <section aria-labelledby="library-works">
        <h3 id="library-works" class="panel-section-title">
          {t.yourWorks}
        </h3>
        {books.length === 0 && !library.catalogError && <p class="panel-empty">{t.empty}</p>}
        <ul class="book-list">
          {books.map((b) => (
            <li key={b.id} class={b.id === library.activeId ? 'book active' : 'book'}>
              <button
                type="button"
                class="book-open"
                aria-current={b.id === library.activeId ? 'true' : undefined}
                onClick={() => b.id !== library.activeId && act('opening', () => props.openWork(b.id))}
              >
                <span class="book-title">{b.title}</span>
                {entryLine(b) && <span class="book-line">{entryLine(b)}</span>}
                {b.details?.summary && <span class="book-summary">{b.details.summary}</span>}
              </button>
              <div class="book-actions">
                {b.ready !== false && (
                  <button type="button" onClick={() => setDetailsFor(detailsFor === b.id ? null : b.id)}>
                    {t.details}
                  </button>
                )}
                {b.id !== library.activeId && (
                  <button type="button" aria-label={`${t.archive} ${b.title}`} title={t.archive} onClick={() => act('archiving', () => library.archive(b.id, true))}>
                    ×
                  </button>
                )}
              </div>
              {detailsFor === b.id && (
                <DetailsDialog book={b} library={library} language={language} onDone={done} onCancel={() => setDetailsFor(null)} autoFocus />
              )}
            </li>
          ))}
        </ul>
      </section>

      <section aria-labelledby="library-add">
        <h3 id="library-add" class="panel-section-title">
          {t.addWork}
        </h3>
        {creating ? (
          <form
            class="inline-action create-work"
            onSubmit={(e) => {
              e.preventDefault();
              const title = newTitle;
              // A title of spaces only would be refused as a failed switch: say what is wrong instead.
              setCreateError(title.trim() === '' ? t.workTitleBlank : '');
              if (title.trim() === '') return;
              void act('creating', async () => {
                await library.create(title, t.firstChapter, t.firstScene);
                setCreating(false);
                setNewTitle('');
              });
            }}
          >
            <label>
              {t.workTitle}
              <input
                type="text"
                required
                maxLength={160}
                autoComplete="off"
                value={newTitle}
                onInput={(e) => setNewTitle((e.target as HTMLInputElement).value)}
                ref={(el) => el?.focus()}
              />
            </label>
            {createError && <p role="alert">{createError}</p>}
            <div class="dialog-buttons">
              <button
                type="button"
                onClick={() => {
                  setCreating(false);
                  setCreateError('');
                }}
              >
                {t.cancel}
              </button>
              <button type="submit" disabled={running !== null}>
                {t.create}
              </button>
            </div>
          </form>
        ) : (
          <button type="button" onClick={() => setCreating(true)}>
            {t.createWork}
          </button>
        )}
        <ImportControl mode="new" language={language} importNew={(draft) => library.importNew(draft)} />
      </section>

      {archived.length > 0 && (
        <section aria-labelledby="library-archived">
          <h3 id="library-archived" class="panel-section-title">
            {t.archived}
          </h3>
          <ul class="book-list archived">
            {archived.map((b) => (
              <li key={b.id} class="book">
                <span class="book-title">{b.title}</span>
                {b.details?.author && <span class="book-line">{b.details.author}</span>}
                {b.details?.summary && <span class="book-summary">{b.details.summary}</span>}
                {b.erasing && <span class="book-line">{t.erasing}</span>}
                <div class="book-actions">
                  {b.ready !== false && !b.erasing && (
                    <button type="button" onClick={() => setDetailsFor(detailsFor === b.id ? null : b.id)}>
                      {t.details}
                    </button>
                  )}
                  {!b.erasing && (
                    <button type="button" onClick={() => act('returning', () => library.archive(b.id, false))}>
                      {t.unarchive}
                    </button>
                  )}
                  {library.canErase !== false && (
                    <button type="button" class="danger" onClick={() => setEraseFor(eraseFor === b.id ? null : b.id)}>
                      {b.erasing ? t.finishErase : t.erase}
                    </button>
                  )}
                </div>
                {detailsFor === b.id && (
                  <DetailsDialog book={b} library={library} language={language} onDone={done} onCancel={() => setDetailsFor(null)} autoFocus />
                )}
                {eraseFor === b.id && (
                  <EraseDialog book={b} library={library} language={language} onDone={done} onCancel={() => setEraseFor(null)} />
                )}
              </li>
            ))}
          </ul>
        </section>
      )}

      <div class="library-status" role="status">
        {running && <p>{t[running]}</p>}
        {status && <p>{status}</p>}
        {library.catalogError ? <p role="alert">{t.catalogError}</p> : null}
        {failed && <p role="alert">{t.switchFailed}</p>}
        {library.exampleError ? (
          <p role="alert">
            {t.switchFailed}{' '}
            <button type="button" onClick={() => act('preparingExample', () => library.retryExample())}>
              {t.retry}
            </button>
          </p>
        ) : null}
      </div>
    </div>
  );
}
