import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { ExportFormat } from './formats';
import { CopyFrame } from './copy-frame';
import { readingCopyFileName } from './file-name';
import { readReadingCopy, type ReadingCopy } from './reading-copy';
import type { ExportServices, ExportSource } from './services';
import { exportTexts, isCancelled, readingFailureMessage } from './texts';
import type { ExportLanguage } from './types';

type State =
  | { kind: 'closed' }
  | { kind: 'preparing' }
  | { kind: 'open'; bytes: Uint8Array; copy: ReadingCopy; title: string; saving: boolean };

/**
 * "Lire le scénario": builds the reading copy of the manuscript as it is now
 * and opens it inline, with its printable file and a way back.
 */
export function ReadingCopySection(props: {
  source: ExportSource;
  language: ExportLanguage;
  services: ExportServices;
  /** Another export of the panel is running. */
  disabled: boolean;
  /** Tells the panel while the copy is being prepared. */
  onBusy(busy: boolean): void;
}) {
  const { source, language, services } = props;
  const t = exportTexts(language);
  const [state, setState] = useState<State>({ kind: 'closed' });
  const [message, setMessage] = useState('');
  const button = useRef<HTMLButtonElement>(null);
  const area = useRef<HTMLDivElement>(null);
  const running = useRef<AbortController | null>(null);

  useEffect(() => () => running.current?.abort(), []);

  const start = () => {
    running.current?.abort();
    const controller = new AbortController();
    running.current = controller;
    return controller;
  };

  const closeCopy = () => {
    running.current?.abort();
    running.current = null;
    setState({ kind: 'closed' });
    button.current?.focus();
  };

  const open = async () => {
    if (state.kind === 'preparing' || props.disabled) return;
    const controller = start();
    setMessage('');
    setState({ kind: 'preparing' });
    props.onBusy(true);
    try {
      const title = source.title();
      const bytes = await services.run(source.manuscript(), language, controller.signal, 'screenplay');
      const copy = readReadingCopy(bytes);
      if (controller.signal.aborted) return;
      setState({ kind: 'open', bytes, copy, title, saving: false });
    } catch (e) {
      if (controller.signal.aborted || isCancelled(e)) return;
      setState({ kind: 'closed' });
      setMessage(readingFailureMessage(e, language));
    } finally {
      props.onBusy(false);
    }
  };

  const savePrintable = async () => {
    if (state.kind !== 'open' || state.saving) return;
    const controller = start();
    setMessage('');
    setState({ ...state, saving: true });
    try {
      const { mediaType } = ExportFormat.screenplay;
      await services.save(state.bytes, mediaType, readingCopyFileName(state.title), controller.signal);
    } catch (e) {
      if (!controller.signal.aborted && !isCancelled(e)) setMessage(readingFailureMessage(e, language));
    }
    if (!controller.signal.aborted) setState((s) => (s.kind === 'open' ? { ...s, saving: false } : s));
  };

  const isOpen = state.kind === 'open';
  // Escape closes the copy, not the panel: the open section counts as an inline action.
  useLayoutEffect(() => {
    if (!isOpen) return;
    // The copy takes the focus, so the keys scroll it at once.
    area.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      e.preventDefault();
      closeCopy();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [isOpen]);

  return (
    <div class="reading-copy">
      <button
        type="button"
        ref={button}
        class="reading-copy-open"
        disabled={props.disabled || state.kind === 'preparing'}
        aria-expanded={isOpen}
        onClick={() => void open()}
      >
        {state.kind === 'preparing' ? t.preparing : t.readScreenplay}
      </button>
      {message && (
        <p class="export-message" role="alert">
          {message}
        </p>
      )}
      {state.kind === 'open' && (
        <section class="reading-copy-section inline-action" aria-label={t.readScreenplay}>
          <p class="reading-copy-note">{t.readingNote}</p>
          <div class="reading-copy-actions">
            <button type="button" disabled={state.saving} aria-busy={state.saving} onClick={() => void savePrintable()}>
              {t.printable}
            </button>
            <button type="button" onClick={closeCopy}>
              {t.close}
            </button>
          </div>
          <div class="reading-copy-scroll" ref={area} tabIndex={0} role="document" aria-label={t.readScreenplay}>
            <CopyFrame copy={state.copy} />
          </div>
        </section>
      )}
    </div>
  );
}
