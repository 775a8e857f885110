/** The list of versions and the reading of the chosen one. */
import { useEffect, useRef, useState } from 'preact/hooks';
import { capacityMessage } from '../model';
import type { VersionRecord } from '../storage';
import { useAlive, useFormats } from './hooks';
import { versionPage, versionTitle } from './reading';
import { ReadingView, type ReadyReading } from './reading-view';
import { HISTORY_TEXTS } from './texts';
import type { HistoryPanelProps } from './types';

type Reading = { readonly phase: 'loading'; readonly serial: number; readonly version: VersionRecord; readonly revision: number } | ReadyReading;

/** The list of versions and the reading of the chosen one; remounted for each work and open scene. */
export function VersionBrowser(props: HistoryPanelProps) {
  const { writer, language, sceneId, showNotice } = props;
  const t = HISTORY_TEXTS[language];
  const formats = useFormats(language);
  const alive = useAlive();
  const [page, setPage] = useState(0);
  const [reading, setReading] = useState<Reading | null>(null);
  const [restoring, setRestoring] = useState(false);
  const restoringNow = useRef(false);
  const control = useRef<AbortController | null>(null);
  const serial = useRef(0);

  useEffect(() => () => control.current?.abort(), []);

  const choose = (version: VersionRecord) => {
    if (restoringNow.current) return;
    if (reading?.phase === 'loading' && reading.version.id === version.id) return;
    control.current?.abort();
    const own = new AbortController();
    control.current = own;
    const revision = writer.changeId;
    const id = ++serial.current;
    setReading({ phase: 'loading', serial: id, version, revision });
    writer.versionReading(version.id, own.signal).then(
      (result) => {
        if (own.signal.aborted || !alive.current) return;
        control.current = null;
        setReading({ phase: 'ready', serial: id, version, revision, ...result });
      },
      () => {
        if (own.signal.aborted || !alive.current) return;
        control.current = null;
        setReading(null);
        showNotice((l) => HISTORY_TEXTS[l].versionFailed);
      },
    );
  };

  const cancel = () => {
    control.current?.abort();
    control.current = null;
    setReading(null);
  };

  const restore = (run: () => Promise<void>, done: () => void) => {
    if (restoringNow.current) return;
    restoringNow.current = true;
    setRestoring(true);
    run()
      .then(
        () => showNotice((l) => HISTORY_TEXTS[l].restored),
        (error: unknown) => showNotice((l) => capacityMessage(error, l, 'restore') ?? HISTORY_TEXTS[l].restoreFailed),
      )
      .finally(() => {
        restoringNow.current = false;
        if (!alive.current) return;
        setRestoring(false);
        done();
      });
  };

  const listing = versionPage(writer.versions, page);
  const chosen = reading?.version.id;
  return (
    <>
      {listing.total === 0 ? (
        <p class="history-empty">{t.empty}</p>
      ) : (
        <section class="version-history">
          <h3>{t.savedMoments}</h3>
          <ol class="version-list">
            {listing.items.map((v) => (
              <li key={v.id}>
                <button type="button" class="version-item" aria-pressed={v.id === chosen} disabled={restoring} onClick={() => choose(v)}>
                  <span class="version-label">{versionTitle(v, t)}</span>
                  <time dateTime={new Date(v.createdAt).toISOString()}>{formats.date(v.createdAt)}</time>
                </button>
              </li>
            ))}
          </ol>
          {listing.pages > 1 && (
            <div class="version-pager">
              <button type="button" disabled={listing.page === 0} onClick={() => setPage(listing.page - 1)}>
                {t.newer}
              </button>
              <span class="version-range">
                {formats.number(listing.first)}–{formats.number(listing.last)} / {formats.number(listing.total)}
              </span>
              <button type="button" disabled={listing.page === listing.pages - 1} onClick={() => setPage(listing.page + 1)}>
                {t.older}
              </button>
            </div>
          )}
        </section>
      )}
      {reading?.phase === 'loading' && (
        <div class="version-loading" role="status" aria-busy="true">
          <span>{t.reading}</span>
          <button type="button" onClick={cancel}>
            {t.cancel}
          </button>
        </div>
      )}
      {reading?.phase === 'ready' ? (
        <ReadingView key={reading.serial} {...props} t={t} formats={formats} reading={reading} restoring={restoring} restore={restore} />
      ) : (
        props.renderContributions && (
          <section class="history-contributions">
            <h3>{t.contributions}</h3>
            {props.renderContributions({ version: null, contributions: null, sceneId })}
          </section>
        )
      )}
    </>
  );
}
