/** The small inline form used for every naming or choice request. */
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Language } from '../base';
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
}

/** The name dialog; `onClose` is called when it is done or cancelled. */
export function NameDialog(props: {
  request: NameRequest;
  language: Language;
  onClose(): void;
  showNotice(text: string): void;
}) {
  const { request, language } = props;
  const t = shellTexts(language);
  const [value, setValue] = useState(request.initial);
  const [running, setRunning] = useState(false);
  const field = useRef<HTMLInputElement & HTMLSelectElement>(null);
  useEffect(() => field.current?.focus(), []);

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
    } catch {
      props.showNotice(t.detailsNotSaved);
    } finally {
      setRunning(false);
    }
  };

  return (
    <form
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
