/** Erasing an archived work from this device, once its exact title was typed. */
import { useRef, useState } from 'preact/hooks';
import { useOpenedInView, type BookDialogProps } from './details-dialog';
import { LIBRARY_PANEL_TEXTS } from './texts';

/** The erase form: the typed title must equal the work's, spaces and case included. */
export function EraseDialog(props: BookDialogProps) {
  const t = LIBRARY_PANEL_TEXTS[props.language];
  const [typed, setTyped] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const matches = typed === props.book.title;
  const form = useRef<HTMLFormElement>(null);
  useOpenedInView(form);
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
    <form class="inline-action erase-dialog" onSubmit={submit} ref={form}>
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
