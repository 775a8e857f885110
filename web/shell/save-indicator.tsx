/** The save state of the open work, with a way out when saving fails. */
import { useEffect, useState } from 'preact/hooks';
import type { SaveState, Writer } from '../writer';
import { exportFileName } from '../export';
import { saveFile } from '../files';
import type { Language, LocalText } from '../base';
import { shellTexts } from './texts';

/**
 * The save state of `writer`, redrawing the caller as soon as it changes: the workspace around the
 * indicator redraws only after the next frame, and "saved" is shown the moment it is true.
 */
function useSaveState(writer: Writer): SaveState {
  // Set to the same state, nothing redraws.
  const [, setState] = useState(writer.state);
  useEffect(() => {
    setState(writer.state);
    return writer.subscribe(() => setState(writer.state));
  }, [writer]);
  return writer.state;
}

/** Shows "Enregistré", "Enregistrement…" or the failure with Retry and a Markdown rescue copy. */
export function SaveIndicator(props: {
  writer: Writer;
  title: string;
  language: Language;
  showNotice(text: LocalText): void;
  syncControl?: preact.ComponentChildren;
}) {
  const { writer, language } = props;
  const t = shellTexts(language);
  const [exporting, setExporting] = useState(false);
  const state = useSaveState(writer);
  const text = t.saveStates[state];

  const rescue = async () => {
    if (exporting) return;
    setExporting(true);
    try {
      const ok = await saveFile(writer.export(), 'text/markdown;charset=utf-8', exportFileName(props.title, 'md'));
      if (!ok) props.showNotice((l) => shellTexts(l).exportFailed);
    } catch {
      props.showNotice((l) => shellTexts(l).exportFailed);
    } finally {
      setExporting(false);
    }
  };

  return (
    <div class={`save-state ${state}`} role="status" aria-live="polite" title={text} data-covers-writing="bottom">
      <span class="save-state-text">{state === 'saved' ? t.saved : text}</span>
      {props.syncControl}
      {state === 'failed' && (
        <>
          <button type="button" onClick={() => void writer.flush().catch(() => undefined)}>
            {t.retry}
          </button>
          <button type="button" disabled={exporting} onClick={rescue}>
            {t.exportManuscript}
          </button>
        </>
      )}
    </div>
  );
}
