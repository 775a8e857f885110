import { useEffect, useRef, useState } from 'preact/hooks';
import type { Language } from '../../base';
import { saveFile } from '../../files';
import { loadRecoveryReader, READER_FILE } from '../reader-delivery';
import { RECORDS_TEXTS } from './texts';

/** Props of {@link RecoveryReaderControl}. */
export interface RecoveryReaderControlProps {
  readonly language: Language;
  readonly load?: typeof loadRecoveryReader;
  readonly save?: typeof saveFile;
}

type Phase = 'idle' | 'working' | 'saved' | 'failed';

/** "Keep the reader": saves the standalone recovery reader, checked byte for byte, as a file. */
export function RecoveryReaderControl({ language, load = loadRecoveryReader, save = saveFile }: RecoveryReaderControlProps) {
  const t = RECORDS_TEXTS[language];
  const [phase, setPhase] = useState<Phase>('idle');
  const running = useRef<AbortController | null>(null);
  useEffect(() => () => running.current?.abort(), []);

  const keep = async () => {
    if (running.current) return;
    const controller = new AbortController();
    running.current = controller;
    setPhase('working');
    try {
      const bytes = await load(controller.signal);
      controller.signal.throwIfAborted();
      const saved = await save(bytes, READER_FILE.type, READER_FILE[language], controller.signal);
      if (running.current === controller) setPhase(saved === false ? 'idle' : 'saved');
    } catch {
      if (running.current === controller) setPhase(controller.signal.aborted ? 'idle' : 'failed');
    } finally {
      if (running.current === controller) running.current = null;
    }
  };
  const cancel = () => {
    const controller = running.current;
    running.current = null;
    controller?.abort();
    setPhase('idle');
  };

  return (
    <div class="reader-control">
      <p class="records-note">{t.readerIntro}</p>
      <button type="button" class="keep-reader" disabled={phase === 'working'} aria-busy={phase === 'working' ? 'true' : undefined} onClick={keep}>
        {phase === 'working' ? t.preparing : t.keepReader}
      </button>
      {phase === 'working' && (
        <button type="button" class="keep-reader-cancel" onClick={cancel}>
          {t.cancel}
        </button>
      )}
      {phase === 'saved' && (
        <p class="records-status" role="status">
          {t.readerSaved}
        </p>
      )}
      {phase === 'failed' && (
        <p class="records-error" role="alert">
          {t.readerFailed}
        </p>
      )}
    </div>
  );
}
