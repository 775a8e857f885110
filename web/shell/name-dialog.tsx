/** The small inline form used for every naming or choice request. */
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Language, LocalText } from '../base';
import { shellTexts } from './texts';

/** One naming (or choice) request. */
export interface NameRequest {
  heading: string;
  initial: string;
  action(value: string): unknown | Promise<unknown>;
  options?: { value: string; label: string }[];
  optionHeading?: string;
  /** The control that opened the form, to take focus back. */
  opener?: HTMLElement | null;
  /**
   * Where the form is drawn: a part that names a place draws the form there with
   * `PanelContext.nameDialogAt`, next to the row it belongs to; without one it opens at the top
   * of the panel.
   */
  anchor?: string;
  /**
   * Says what is wrong with a refused value (a blank or taken title, a full series), or null
   * for a refusal it does not know, which then gets the dialog's general failure text.
   */
  refusal?(error: unknown, value: string): LocalText | null;
}

/** The name dialog; `onClose` is called when it is done or cancelled. */
export function NameDialog(props: {
  request: NameRequest;
  language: Language;
  onClose(): void;
  showNotice(text: LocalText): void;
}) {
  const { request, language } = props;
  const t = shellTexts(language);
  const [value, setValue] = useState(request.initial);
  const [running, setRunning] = useState(false);
  const form = useRef<HTMLFormElement>(null);
  const field = useRef<HTMLInputElement & HTMLSelectElement>(null);
  useLayoutEffect(() => {
    // The whole form in view, its buttons included, then the field for the keyboard — as it is
    // drawn, not after the next paint, so a name typed at once goes into the field.
    form.current?.scrollIntoView?.({ block: 'nearest' });
    field.current?.focus({ preventScroll: true });
  }, []);

  const close = () => {
    props.onClose();
    request.opener?.focus?.();
  };
  const submit = async (event: Event) => {
    event.preventDefault();
    if (running) return;
    setRunning(true);
    try {
      await request.action(value);
      props.showNotice('');
      close();
    } catch (error) {
      props.showNotice(request.refusal?.(error, value) ?? ((l) => shellTexts(l).detailsNotSaved));
    } finally {
      setRunning(false);
    }
  };

  return (
    <form
      ref={form}
      class="inline-action name-dialog"
      onSubmit={submit}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          // Escape closes the form, not the panel behind it.
          e.preventDefault();
          e.stopPropagation();
          close();
        }
      }}
    >
      <h3>{request.heading}</h3>
      {request.options ? (
        <label>
          {request.optionHeading ?? t.optionDefault}
          <select ref={field} value={value} onChange={(e) => setValue((e.target as HTMLSelectElement).value)}>
            {request.options.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </label>
      ) : (
        <label>
          {t.nameField}
          <input
            ref={field}
            type="text"
            maxLength={160}
            required
            autoComplete="off"
            value={value}
            onInput={(e) => setValue((e.target as HTMLInputElement).value)}
          />
        </label>
      )}
      <div class="dialog-buttons">
        <button type="button" onClick={close}>
          {t.cancel}
        </button>
        <button type="submit" disabled={running}>
          {t.confirm}
        </button>
      </div>
    </form>
  );
}
