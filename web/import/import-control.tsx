/**
 * The import control: a button, a hidden file chooser and the confirmation
 * dialog. In add mode the draft joins the open work; in new-work mode it
 * becomes a work of its own. Nothing changes before the author confirms.
 */
import { useEffect, useId, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Language } from '../base';
import { capacityMessage, cutUnits, type ImportDraft } from '../model';
import { ImportCode } from './errors';
import { readImportFile } from './read-import-file';
import { importTexts } from './texts';

/** What the file chooser accepts: the readable extensions and their media types. */
export const IMPORT_ACCEPT =
  '.txt,.md,.fountain,.docx,text/plain,text/markdown,application/vnd.openxmlformats-officedocument.wordprocessingml.document';

const EXCERPT_UNITS = 400;

/** How a chosen file becomes a draft; tests and the app may give their own. */
export type ReadDraft = (file: File, signal: AbortSignal) => Promise<ImportDraft>;

interface CommonProps {
  language: Language;
  read?: ReadDraft;
}

/** Add mode: the draft goes to the open work through the Writer's `importDraft`. */
export interface AddModeProps extends CommonProps {
  mode: 'add';
  importDraft(draft: ImportDraft): Promise<{ sceneId: string; saved: boolean }>;
  /** Called with the first imported scene once the draft is in the work. */
  onAdded(sceneId: string): void;
  showNotice(text: string): void;
}

/** New-work mode: the draft goes to the Library's `importNew`. */
export interface NewModeProps extends CommonProps {
  mode: 'new';
  importNew(draft: ImportDraft): Promise<unknown>;
}

/** Props of {@link ImportControl}. */
export type ImportControlProps = AddModeProps | NewModeProps;

type State =
  | { step: 'idle'; error: string }
  | { step: 'reading' }
  | { step: 'dialog'; draft: ImportDraft; word: boolean; error: string }
  | { step: 'confirming'; draft: ImportDraft; word: boolean };

const isCancellation = (e: unknown) => e instanceof DOMException && e.name === 'AbortError';

/** The message shown for a failed read: unsupported Word content, or the general one. */
export function readFailureMessage(error: unknown, language: Language): string {
  const t = importTexts(language);
  return error instanceof Error && error.message === ImportCode.unsupported ? t.unsupported : t.unreadable;
}

/** The import button with its chooser and dialog. */
export function ImportControl(props: ImportControlProps) {
  const t = importTexts(props.language);
  const [state, setState] = useState<State>({ step: 'idle', error: '' });
  const busy = useRef(false);
  const reading = useRef<AbortController | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const dialog = useRef<HTMLElement>(null);
  const explanationId = useId();
  const buttonText = props.mode === 'add' ? t.addButton : t.newButton;

  // Leaving the panel or the work cancels a read in progress and drops its result.
  useEffect(() => () => reading.current?.abort(), []);
  // The dialog takes the focus when it opens, so that Escape and Tab act in it.
  const dialogOpen = state.step === 'dialog' || state.step === 'confirming';
  useLayoutEffect(() => {
    if (dialogOpen) dialog.current?.focus();
  }, [dialogOpen]);

  const choose = () => {
    if (busy.current) return;
    input.current?.click();
  };

  const onFile = async () => {
    const field = input.current;
    const file = field?.files?.[0];
    // Cleared at once, so that choosing the same file again is a new choice.
    if (field) field.value = '';
    if (!file || busy.current) return;
    busy.current = true;
    const controller = new AbortController();
    reading.current = controller;
    setState({ step: 'reading' });
    try {
      const draft = await (props.read ?? readImportFile)(file, controller.signal);
      if (controller.signal.aborted) return;
      setState({ step: 'dialog', draft, word: /\.docx$/i.test(file.name), error: '' });
    } catch (e) {
      if (controller.signal.aborted || isCancellation(e)) return;
      setState({ step: 'idle', error: readFailureMessage(e, props.language) });
    } finally {
      if (reading.current === controller) reading.current = null;
      busy.current = false;
    }
  };

  const close = () => {
    const hadFocus = dialog.current?.contains(document.activeElement) ?? false;
    setState({ step: 'idle', error: '' });
    if (hadFocus) requestAnimationFrame(() => button.current?.focus());
  };

  const confirm = async () => {
    if (busy.current || state.step !== 'dialog') return;
    const { draft, word } = state;
    busy.current = true;
    setState({ step: 'confirming', draft, word });
    try {
      if (props.mode === 'add') {
        const { sceneId, saved } = await props.importDraft(draft);
        setState({ step: 'idle', error: '' });
        props.onAdded(sceneId);
        if (!saved) props.showNotice(t.notSaved);
      } else {
        await props.importNew(draft);
        setState({ step: 'idle', error: '' });
      }
    } catch (e) {
      setState({ step: 'dialog', draft, word, error: capacityMessage(e, props.language, 'import') ?? t.notConfirmed });
    } finally {
      busy.current = false;
    }
  };

  const open = state.step === 'dialog' || state.step === 'confirming' ? state : null;
  const confirming = state.step === 'confirming';
  return (
    <div class="import-control" aria-busy={state.step === 'reading' || confirming ? 'true' : undefined}>
      <button type="button" ref={button} class="import-button" disabled={state.step !== 'idle'} onClick={choose}>
        {buttonText}
      </button>
      <input
        ref={input}
        type="file"
        hidden
        accept={IMPORT_ACCEPT}
        aria-label={props.mode === 'add' ? t.chooseFile : buttonText}
        onChange={onFile}
      />
      {state.step === 'reading' && (
        <p class="import-status" role="status">
          {t.reading}
        </p>
      )}
      {state.step === 'idle' && state.error && (
        <p class="import-error" role="alert">
          {state.error}
        </p>
      )}
      {open && (
        <section
          ref={dialog}
          tabIndex={-1}
          class="inline-action import-dialog"
          aria-describedby={explanationId}
          aria-busy={confirming ? 'true' : undefined}
          onKeyDown={(e) => {
            if (e.key !== 'Escape') return;
            // Escape closes the dialog, not the panel behind it.
            e.preventDefault();
            e.stopPropagation();
            if (!confirming) close();
          }}
        >
          <h4>{buttonText}</h4>
          <p class="import-title">{open.draft.title}</p>
          <p id={explanationId} class="import-explanation">
            {props.mode === 'add' ? t.addExplanation : t.newExplanation}
          </p>
          {open.word && <p class="import-note">{t.wordNote}</p>}
          <ul class="import-outline" aria-label={t.outline}>
            {open.draft.chapters.map((chapter, i) => (
              <li key={i}>
                <strong>{chapter.title}</strong>
                {chapter.scenes.length > 0 && (
                  <ul>
                    {chapter.scenes.map((scene, j) => (
                      <li key={j}>{scene.title}</li>
                    ))}
                  </ul>
                )}
              </li>
            ))}
          </ul>
          <blockquote class="import-excerpt" aria-label={t.excerpt}>
            {cutUnits(open.draft.chapters.find((c) => c.scenes.length > 0)?.scenes[0].text ?? '', EXCERPT_UNITS)}
          </blockquote>
          {confirming && (
            <p class="import-status" role="status">
              {t.saving}
            </p>
          )}
          {state.step === 'dialog' && state.error && (
            <p class="import-error" role="alert">
              {state.error}
            </p>
          )}
          <div class="dialog-buttons">
            <button type="button" disabled={confirming} onClick={close}>
              {t.cancel}
            </button>
            <button type="button" class="import-confirm" disabled={confirming} onClick={confirm}>
              {props.mode === 'add' ? t.addConfirm : t.newConfirm}
            </button>
          </div>
        </section>
      )}
    </div>
  );
}
