/** The library panel: works, archived works, creation, details and erasure. */
import { useState } from 'preact/hooks';
import type { BookEntry, LibraryLike } from './library-contract';
import type { Language } from '../base';

const TEXTS = {
  fr: {
    yourWorks: 'Vos ouvrages',
    example: 'Ouvrage d’exemple',
    open: 'Ouvert',
    resume: 'Création à reprendre',
    details: 'Détails',
    archive: 'Archiver',
    addWork: 'Ajouter un ouvrage',
    createWork: 'Créer un ouvrage',
    workTitle: 'Titre de l’ouvrage',
    create: 'Créer',
    cancel: 'Annuler',
    archived: 'Ouvrages archivés',
    erasing: 'Suppression à terminer',
    unarchive: 'Remettre dans la bibliothèque',
    erase: 'Supprimer de cet appareil…',
    finishErase: 'Terminer la suppression…',
    eraseHeading: 'Supprimer de cet appareil…',
    eraseWarning:
      'Le manuscrit, ses fiches et toutes ses versions seront supprimés de cet appareil. Vous ne pourrez pas les récupérer ici sans une copie conservée ailleurs.',
    eraseKept: 'Les copies conservées ailleurs et les textes des autres appareils ne sont pas supprimés.',
    eraseField: 'Recopiez le titre pour confirmer',
    eraseButton: 'Supprimer de cet appareil',
    erasingNow: 'Suppression en cours…',
    erased: 'L’ouvrage a été supprimé de cet appareil.',
    eraseFailed:
      'La suppression n’a pas pu être terminée. Réessayez ; les autres ouvrages restent disponibles. Une suppression déjà confirmée reprend à la réouverture.',
    author: 'Auteur ou autrice',
    summary: 'Résumé',
    summaryPlaceholder: 'Quelques mots pour retrouver cet ouvrage…',
    save: 'Enregistrer',
    saving: 'Enregistrement…',
    detailsSaved: 'Détails enregistrés.',
    detailsFailed: 'Les détails n’ont pas pu être enregistrés. Réessayez.',
    opening: 'Ouverture de l’ouvrage…',
    creating: 'Création de l’ouvrage…',
    archiving: 'Archivage de l’ouvrage…',
    returning: 'Retour de l’ouvrage dans la bibliothèque…',
    preparingExample: 'Préparation de l’ouvrage d’exemple…',
    empty: 'Aucun ouvrage pour le moment. Créez un ouvrage ou importez votre texte.',
    switchFailed:
      'Changement d’ouvrage impossible. Le texte ouvert reste disponible : vérifiez son enregistrement avant de réessayer.',
    retry: 'Réessayer',
    firstChapter: 'Chapitre I',
    firstScene: 'Première scène',
    catalogError: 'Le titre n’a pas pu être actualisé dans la bibliothèque. Le manuscrit reste la référence.',
  },
  en: {
    yourWorks: 'Your works',
    example: 'Example work',
    open: 'Open',
    resume: 'Resume creation',
    details: 'Details',
    archive: 'Archive',
    addWork: 'Add a work',
    createWork: 'Create a work',
    workTitle: 'Work title',
    create: 'Create',
    cancel: 'Cancel',
    archived: 'Archived works',
    erasing: 'Deletion unfinished',
    unarchive: 'Return to library',
    erase: 'Delete from this device…',
    finishErase: 'Finish deletion…',
    eraseHeading: 'Delete from this device…',
    eraseWarning:
      'The manuscript, its reference cards and all its versions will be deleted from this device. You cannot recover them here without a copy kept elsewhere.',
    eraseKept: 'Copies kept elsewhere and text on other devices are not deleted.',
    eraseField: 'Type the title to confirm',
    eraseButton: 'Delete from this device',
    erasingNow: 'Deleting…',
    erased: 'The work has been deleted from this device.',
    eraseFailed:
      'Deletion could not be completed. Retry; other works remain available. A previously confirmed deletion resumes when you reopen the app.',
    author: 'Author',
    summary: 'Summary',
    summaryPlaceholder: 'A few words to recognise this work…',
    save: 'Save',
    saving: 'Saving…',
    detailsSaved: 'Details saved.',
    detailsFailed: 'The details could not be saved. Try again.',
    opening: 'Opening the work…',
    creating: 'Creating the work…',
    archiving: 'Archiving the work…',
    returning: 'Returning the work to the library…',
    preparingExample: 'Preparing the example work…',
    empty: 'No works yet. Create a work or import your text.',
    switchFailed: 'Unable to switch works. Open text remains available: check it is saved before retrying.',
    retry: 'Retry',
    firstChapter: 'Chapter I',
    firstScene: 'First scene',
    catalogError: 'The library title could not be updated. The manuscript remains authoritative.',
  },
} as const;

/** The library panel's texts. */
export const LIBRARY_PANEL_TEXTS = TEXTS;

type Running = 'opening' | 'creating' | 'archiving' | 'returning' | 'preparingExample' | null;

function DetailsDialog(props: { book: BookEntry; library: LibraryLike; language: Language; onDone(message: string): void; onCancel(): void }) {
  const t = TEXTS[props.language];
  const [title, setTitle] = useState(props.book.title);
  const [author, setAuthor] = useState(props.book.details?.author ?? '');
  const [summary, setSummary] = useState(props.book.details?.summary ?? '');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const submit = async (e: Event) => {
    e.preventDefault();
    if (saving) return;
    setSaving(true);
    setError('');
    try {
      await props.library.updateDetails(props.book.id, { title, author, summary });
      props.onDone(t.detailsSaved);
    } catch {
      setError(t.detailsFailed);
    } finally {
      setSaving(false);
    }
  };
  return (
    <form class="inline-action work-details-dialog" onSubmit={submit}>
      <label>
        {t.workTitle}
        <input type="text" required maxLength={160} value={title} onInput={(e) => setTitle((e.target as HTMLInputElement).value)} />
      </label>
      <label>
        {t.author}
        <input type="text" maxLength={160} value={author} onInput={(e) => setAuthor((e.target as HTMLInputElement).value)} />
      </label>
      <label>
        {t.summary}
        <textarea
          maxLength={2000}
          rows={4}
          placeholder={t.summaryPlaceholder}
          value={summary}
          onInput={(e) => setSummary((e.target as HTMLTextAreaElement).value)}
        />
      </label>
      {error && <p role="alert">{error}</p>}
      <div class="dialog-buttons">
        <button type="button" onClick={props.onCancel}>
          {t.cancel}
        </button>
        <button type="submit" disabled={saving}>
          {saving ? t.saving : t.save}
        </button>
      </div>
    </form>
  );
}

function EraseDialog(props: { book: BookEntry; library: LibraryLike; language: Language; onDone(message: string): void; onCancel(): void }) {
  const t = TEXTS[props.language];
  const [typed, setTyped] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const matches = typed === props.book.title;
  const submit = async (e: Event) => {
    e.preventDefault();
    if (!matches || running) return;
    setRunning(true);
    setError('');
    try {
      await props.library.eraseArchived(props.book.id, typed);
      props.onDone(t.erased);
    } catch {
      setError(t.eraseFailed);
    } finally {
      setRunning(false);
    }
  };
  return (
    <form class="inline-action erase-dialog" onSubmit={submit}>
      <h4>{t.eraseHeading}</h4>
      <p class="erase-title">{props.book.title}</p>
      <p>{t.eraseWarning}</p>
      <p>{t.eraseKept}</p>
      <label>
        {t.eraseField}
        <input type="text" maxLength={160} autoComplete="off" value={typed} onInput={(e) => setTyped((e.target as HTMLInputElement).value)} />
      </label>
      {error && <p role="alert">{error}</p>}
      <div class="dialog-buttons">
        <button type="button" onClick={props.onCancel}>
          {t.cancel}
        </button>
        <button type="submit" class="danger" disabled={!matches || running}>
          {running ? t.erasingNow : t.eraseButton}
        </button>
      </div>
    </form>
  );
}

/** The works on this device and what can be done with them. */
export function LibraryPanel(props: {
  library: LibraryLike;
  language: Language;
  showNotice(text: string): void;
  openWork(id: string): Promise<void>;
}) {
  const { library, language } = props;
  const t = TEXTS[language];
  const [running, setRunning] = useState<Running>(null);
  const [failed, setFailed] = useState(false);
  const [creating, setCreating] = useState(false);
  const [newTitle, setNewTitle] = useState('');
  const [detailsFor, setDetailsFor] = useState<string | null>(null);
  const [eraseFor, setEraseFor] = useState<string | null>(null);
  const [status, setStatus] = useState('');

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
                <DetailsDialog book={b} library={library} language={language} onDone={done} onCancel={() => setDetailsFor(null)} />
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
            <div class="dialog-buttons">
              <button type="button" onClick={() => setCreating(false)}>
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
                  <DetailsDialog book={b} library={library} language={language} onDone={done} onCancel={() => setDetailsFor(null)} />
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
