/** The details form of one work: title, author and summary. */
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Language } from '../../base';
import type { BookEntry, LibraryLike } from '../contract';
import { LIBRARY_PANEL_TEXTS } from './texts';

/** Props of the two dialogs of a work. */
export interface BookDialogProps {
  book: BookEntry;
  library: LibraryLike;
  language: Language;
  onDone(message: string): void;
  onCancel(): void;
  /** Opened by the author: the form comes into view with focus in its first field. */
  autoFocus?: boolean;
}

/** Brings a dialog just opened into view and puts focus in its first field. */
export function useOpenedInView(form: { current: HTMLFormElement | null }, enabled = true): void {
  useLayoutEffect(() => {
    const el = form.current;
    if (!enabled || !el) return;
    el.scrollIntoView?.({ block: 'nearest' });
    el.querySelector<HTMLElement>('input, textarea, select')?.focus({ preventScroll: true });
  }, []);
}

/** Edits a work's details in place; `onDone` gets the confirmation text. */
export function DetailsDialog(props: BookDialogProps) {
  const t = LIBRARY_PANEL_TEXTS[props.language];
  const [title, setTitle] = useState(props.book.title);
  const [author, setAuthor] = useState(props.book.details?.author ?? '');
  const [summary, setSummary] = useState(props.book.details?.summary ?? '');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const form = useRef<HTMLFormElement>(null);
  useOpenedInView(form, props.autoFocus === true);
  const submit = async (e: Event) => {
    e.preventDefault();
    if (saving) return;
    // A title of spaces only would be refused: say so rather than "could not be saved".
    if (title.trim() === '') {
      setError(t.workTitleBlank);
      return;
    }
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
    <form class="inline-action work-details-dialog" onSubmit={submit} ref={form}>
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
