/** The history panel: keep the current moment, list the versions, read one and restore from it. */
import { useRef, useState } from 'preact/hooks';
import { useChanges } from '../base';
import { useAlive, writerKey } from './hooks';
import { HISTORY_TEXTS } from './texts';
import type { HistoryPanelProps } from './types';
import { VersionBrowser } from './version-browser';

/**
 * The history panel of the open work. Changing the work or the open scene resets it and cancels a
 * reading under way.
 */
export function HistoryPanel(props: HistoryPanelProps) {
  const { writer, language, showNotice } = props;
  const t = HISTORY_TEXTS[language];
  useChanges(writer);
  const [keeping, setKeeping] = useState(false);
  const keepingNow = useRef(false);
  const alive = useAlive();

  const keep = () => {
    if (keepingNow.current) return;
    keepingNow.current = true;
    setKeeping(true);
    writer
      .checkpoint('manual', '')
      .then(
        () => showNotice((l) => HISTORY_TEXTS[l].kept),
        () => showNotice((l) => HISTORY_TEXTS[l].versionFailed),
      )
      .finally(() => {
        keepingNow.current = false;
        if (alive.current) setKeeping(false);
      });
  };

  const versionError = writer.versionError !== undefined && writer.versionError !== null;
  return (
    <div class="history-panel">
      <p class="history-intro">{t.intro}</p>
      <div class="history-keep">
        <button type="button" class="keep-moment" disabled={keeping} onClick={keep}>
          {t.keep}
        </button>
        {keeping && (
          <p class="history-status" role="status" aria-busy="true">
            {t.keeping}
          </p>
        )}
      </div>
      {versionError && (
        <p class="history-error" role="alert">
          {t.versionFailed}
        </p>
      )}
      <VersionBrowser key={`${writerKey(writer)}:${props.sceneId ?? ''}`} {...props} />
      <details class="history-dates">
        <summary>{t.aboutDates}</summary>
        <p>{t.datesKept}</p>
        <p>{t.datesDevice}</p>
      </details>
    </div>
  );
}
