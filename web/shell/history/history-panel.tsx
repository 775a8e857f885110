/** The history panel: keep the current moment, list the versions, read one and restore from it. */
import type { ComponentChildren } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { capacityMessage, type SceneView, type Snapshot, type WorkView } from '../../model';
import type { VersionRecord } from '../../storage';
import type { Writer } from '../../writer';
import type { Language } from '../../base';
import { firstEntry, outlineChapters, sceneEntries, textPages, versionCounts, versionPage, versionTitle } from './reading';
import { HISTORY_TEXTS, type HistoryTexts } from './texts';

/** What the panel needs of the Writer. */
export type HistoryWriter = Pick<
  Writer,
  'versions' | 'versionError' | 'changeId' | 'work' | 'subscribe' | 'checkpoint' | 'versionReading' | 'restoreVersion' | 'restoreOutlineVersion' | 'restoreWorkVersion'
>;

/** Handed to the comparison of a version's scene with the current text. */
export interface ComparisonInput {
  readonly sceneId: string;
  readonly versionText: string;
  readonly currentText: string;
}

/** Handed to the contributions section: a version's contributions, or none chosen (show the current ones). */
export interface ContributionsInput {
  readonly version: VersionRecord | null;
  /** The contributions computed on the version's document; null when none is chosen or they could not be computed. */
  readonly contributions: unknown | null;
  readonly sceneId: string | null;
}

/** Props of {@link HistoryPanel}. */
export interface HistoryPanelProps {
  readonly writer: HistoryWriter;
  readonly language: Language;
  /** The scene open in the writing area. */
  readonly sceneId: string | null;
  readonly showNotice: (text: string) => void;
  /** The comparison with the current text, drawn under an active scene's version text. */
  readonly renderComparison?: (input: ComparisonInput) => ComponentChildren;
  /** The publication review of the version read; its section is drawn only when this is given. */
  readonly renderOpinions?: (publication: unknown | null) => ComponentChildren;
  /** The contributions; their section is drawn only when this is given. */
  readonly renderContributions?: (input: ContributionsInput) => ComponentChildren;
}

type RestoreKind = 'scene' | 'outline' | 'work';

type Reading =
  | { readonly phase: 'loading'; readonly serial: number; readonly version: VersionRecord; readonly revision: number }
  | {
      readonly phase: 'ready';
      readonly serial: number;
      readonly version: VersionRecord;
      /** The Writer's revision when the version was chosen: restores are refused once it moved. */
      readonly revision: number;
      readonly snapshot: Snapshot;
      readonly contributions: unknown | null;
      readonly publication: unknown | null;
    };

type ReadyReading = Extract<Reading, { phase: 'ready' }>;

const writerKeys = new WeakMap<object, number>();
let nextWriterKey = 0;

/** A stable number per Writer, so that another work gets a fresh panel. */
function writerKey(writer: object): number {
  let key = writerKeys.get(writer);
  if (key === undefined) writerKeys.set(writer, (key = ++nextWriterKey));
  return key;
}

function useWriterChanges(writer: HistoryWriter): void {
  const [, setTick] = useState(0);
  useEffect(() => writer.subscribe(() => setTick((n) => n + 1)), [writer]);
}

function useAlive(): { current: boolean } {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, []);
  return alive;
}

function readWork(writer: HistoryWriter): WorkView | null {
  try {
    return writer.work;
  } catch {
    // An unreadable live work leaves the versions readable; restores then have nothing to compare with.
    return null;
  }
}

interface Formats {
  readonly date: (time: number) => string;
  readonly number: (n: number) => string;
}

function useFormats(language: Language): Formats {
  return useMemo(() => {
    const date = new Intl.DateTimeFormat(language, { dateStyle: 'medium', timeStyle: 'short' });
    const number = new Intl.NumberFormat(language);
    return { date: (time) => date.format(time), number: (n) => number.format(n) };
  }, [language]);
}

/**
 * The history panel of the open work. Changing the work or the open scene resets it and cancels a
 * reading under way.
 */
export function HistoryPanel(props: HistoryPanelProps) {
  const { writer, language, showNotice } = props;
  const t = HISTORY_TEXTS[language];
  useWriterChanges(writer);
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
        () => showNotice(t.kept),
        () => showNotice(t.versionFailed),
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

/** The list of versions and the reading of the chosen one; remounted for each work and open scene. */
function VersionBrowser(props: HistoryPanelProps) {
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
        showNotice(t.versionFailed);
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
        () => showNotice(t.restored),
        (error: unknown) => showNotice(capacityMessage(error, language, 'restore') ?? t.restoreFailed),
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

interface ReadingProps extends HistoryPanelProps {
  readonly t: HistoryTexts;
  readonly formats: Formats;
  readonly reading: ReadyReading;
  readonly restoring: boolean;
  readonly restore: (run: () => Promise<void>, done: () => void) => void;
}

/** One version read: a scene of it, its outline and counts, and the three restores. */
function ReadingView(props: ReadingProps) {
  const { writer, sceneId, t, formats, reading, restoring } = props;
  const { version, snapshot } = reading;
  const work = readWork(writer);
  const open: SceneView | null = sceneId === null ? null : (work?.scenes.find((s) => s.id === sceneId) ?? null);
  const entries = useMemo(
    () => sceneEntries(snapshot, open, t),
    // The open scene matters only through its labels, which the view rebuilds on every change.
    [snapshot, open?.id, open?.chapterTitle, open?.title, t],
  );
  const [picked, setPicked] = useState(() => firstEntry(entries, sceneId));
  const [textPage, setTextPage] = useState(0);
  const [confirming, setConfirming] = useState<RestoreKind | null>(null);
  const heading = useRef<HTMLHeadingElement>(null);

  useEffect(() => heading.current?.focus(), []);

  const entry = entries.find((e) => e.id === picked) ?? entries[0] ?? null;
  const pages = useMemo(() => textPages(entry?.text ?? ''), [entry?.text]);
  const shownPage = Math.min(textPage, pages.length - 1);
  const now = entry ? work?.scenes.find((s) => s.id === entry.id) : undefined;
  const activeNow = now !== undefined && !now.trashed;
  const stale = writer.changeId !== reading.revision;
  const chapters = useMemo(() => outlineChapters(snapshot), [snapshot]);
  const counts = versionCounts(snapshot);

  const action = (kind: RestoreKind, label: string, question: string, run: () => Promise<void>) => (
    <RestoreAction
      kind={kind}
      label={label}
      question={question}
      t={t}
      confirming={confirming}
      setConfirming={setConfirming}
      blocked={stale}
      restoring={restoring}
      onConfirm={() => props.restore(run, () => setConfirming(null))}
    />
  );

  const countLine = [
    `${formats.number(counts.scenes)} ${t.sceneCount}`,
    `${formats.number(counts.characters)} ${t.characterCount}`,
    ...(counts.cards > 0 ? [`${formats.number(counts.cards)} ${t.cardCount}`] : []),
  ].join(' · ');

  return (
    <section class="version-reading">
      <p class="version-reading-note">{t.readingNote}</p>
      <h3 class="version-reading-title" ref={heading} tabIndex={-1}>
        <span class="version-label">{versionTitle(version, t)}</span>{' '}
        <time dateTime={new Date(version.createdAt).toISOString()}>{formats.date(version.createdAt)}</time>
      </h3>
      {stale && (
        <p class="version-changed" role="status">
          {t.changed}
        </p>
      )}
      {entry && (
        <div class="version-scene">
          <label class="version-scene-picker">
            <span>{t.scenePicker}</span>
            <select
              value={entry.id}
              disabled={restoring}
              onChange={(e) => {
                setPicked((e.currentTarget as HTMLSelectElement).value);
                setTextPage(0);
                setConfirming((c) => (c === 'scene' ? null : c));
              }}
            >
              {entries.map((e) => (
                <option key={e.id} value={e.id}>
                  {e.label}
                </option>
              ))}
            </select>
          </label>
          {entry.text === null ? (
            <p class="version-scene-absent">{t.notThen}</p>
          ) : (
            <>
              {entry.text === '' ? <p class="version-scene-empty">{t.emptyScene}</p> : <div class="version-text">{pages[shownPage]}</div>}
              {pages.length > 1 && (
                <div class="version-text-pager">
                  <button type="button" disabled={shownPage === 0} onClick={() => setTextPage(shownPage - 1)}>
                    {t.previousPage}
                  </button>
                  <span>
                    {formats.number(shownPage + 1)} / {formats.number(pages.length)}
                  </span>
                  <button type="button" disabled={shownPage === pages.length - 1} onClick={() => setTextPage(shownPage + 1)}>
                    {t.nextPage}
                  </button>
                </div>
              )}
              {activeNow ? (
                <>
                  {props.renderComparison && (
                    <div class="version-comparison">
                      {props.renderComparison({ sceneId: entry.id, versionText: entry.text, currentText: now.text.toString() })}
                    </div>
                  )}
                  {action('scene', t.restoreScene, t.confirmScene, () => writer.restoreVersion(version.id, entry.id, reading.revision))}
                </>
              ) : (
                <p class="version-scene-inactive">{t.notActive}</p>
              )}
            </>
          )}
        </div>
      )}
      <section class="version-outline">
        <h4>{t.outline}</h4>
        <ol>
          {chapters.map((c) => (
            <li key={c.id}>
              <span class="version-chapter">{c.label}</span>
              {c.scenes.length > 0 && (
                <ul>
                  {c.scenes.map((title, i) => (
                    <li key={i}>{title}</li>
                  ))}
                </ul>
              )}
            </li>
          ))}
        </ol>
        {action('outline', t.restoreOutline, t.confirmOutline, () => writer.restoreOutlineVersion(version.id, reading.revision))}
      </section>
      <p class="version-counts">{countLine}</p>
      {action('work', t.restoreWork, t.confirmWork, () => writer.restoreWorkVersion(version.id, reading.revision))}
      {props.renderOpinions && (
        <section class="version-opinions">
          <h4>{t.opinions}</h4>
          <p>{t.opinionsNote}</p>
          {props.renderOpinions(reading.publication)}
        </section>
      )}
      {props.renderContributions && (
        <section class="history-contributions">
          <h4>{t.contributions}</h4>
          {props.renderContributions({ version, contributions: reading.contributions, sceneId: entry?.id ?? null })}
        </section>
      )}
    </section>
  );
}

/** A restore button, or its confirmation step while it is asked. */
function RestoreAction(props: {
  kind: RestoreKind;
  label: string;
  question: string;
  t: HistoryTexts;
  confirming: RestoreKind | null;
  setConfirming: (kind: RestoreKind | null) => void;
  /** The work moved since the version was chosen. */
  blocked: boolean;
  restoring: boolean;
  onConfirm: () => void;
}) {
  const { kind, t, restoring } = props;
  if (props.confirming !== kind) {
    return (
      <button type="button" class="restore-button" disabled={props.blocked || restoring} onClick={() => props.setConfirming(kind)}>
        {props.label}
      </button>
    );
  }
  return (
    <div class="version-confirm" role="group" aria-label={props.label}>
      <p>{props.question}</p>
      <div class="version-confirm-actions">
        <button type="button" class="restore-confirm" disabled={props.blocked || restoring} onClick={props.onConfirm}>
          {t.confirm}
        </button>
        <button type="button" disabled={restoring} onClick={() => props.setConfirming(null)}>
          {t.cancel}
        </button>
      </div>
      {restoring && (
        <p class="history-status" role="status" aria-busy="true">
          {t.restoring}
        </p>
      )}
    </div>
  );
}
