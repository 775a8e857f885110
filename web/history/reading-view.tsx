/** One version read: a scene of it, its outline and counts, and the three restores. */
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { TextPagesView } from '../compare';
import type { SceneView, Snapshot } from '../model';
import type { ContributionList, PublicationReview } from '../records';
import type { VersionRecord } from '../storage';
import { countForm } from '../base';
import { displayLabel } from '../editor';
import { readableWork } from '../writer';
import type { Formats } from './hooks';
import { firstEntry, outlineChapterLabel, outlineChapters, sceneEntries, versionCounts, versionTitle } from './reading';
import { RestoreAction, type RestoreKind } from './restore-action';
import type { HistoryTexts } from './texts';
import type { HistoryPanelProps } from './types';

/** A version whose reading has arrived. */
export interface ReadyReading {
  readonly phase: 'ready';
  readonly serial: number;
  readonly version: VersionRecord;
  /** The Writer's revision when the version was chosen: restores are refused once it moved. */
  readonly revision: number;
  readonly snapshot: Snapshot;
  readonly contributions: ContributionList | null;
  readonly publication: PublicationReview | null;
}

/** Props of {@link ReadingView}. */
export interface ReadingProps extends HistoryPanelProps {
  readonly t: HistoryTexts;
  readonly formats: Formats;
  readonly reading: ReadyReading;
  readonly restoring: boolean;
  readonly restore: (run: () => Promise<void>, done: () => void) => void;
}

/** One version read: a scene of it, its outline and counts, and the three restores. */
export function ReadingView(props: ReadingProps) {
  const { writer, sceneId, t, formats, reading, restoring } = props;
  const { version, snapshot } = reading;
  // An unreadable live work leaves the versions readable; restores then have nothing to compare with.
  const work = readableWork(writer);
  const open: SceneView | null = sceneId === null ? null : (work?.scenes.find((s) => s.id === sceneId) ?? null);
  // Names read as in the plan and the location bar.
  const show = (name: string, kind: 'chapter' | 'episode' | 'scene') => displayLabel(name, kind, props.language);
  const entries = useMemo(
    () => sceneEntries(snapshot, open && work ? { ...open, chapterTitle: outlineChapterLabel(work, open.chapter, show) } : open, t, show),
    // The open scene matters only through its labels, which the view rebuilds on every change.
    [snapshot, open?.id, open?.chapterTitle, open?.title, t],
  );
  const [picked, setPicked] = useState(() => firstEntry(entries, sceneId));
  const [confirming, setConfirming] = useState<RestoreKind | null>(null);
  const heading = useRef<HTMLHeadingElement>(null);

  // Focus as it is drawn: keys pressed at once act here, not on what opened it.
  useLayoutEffect(() => heading.current?.focus(), []);

  const entry = entries.find((e) => e.id === picked) ?? entries[0] ?? null;
  const now = entry ? work?.scenes.find((s) => s.id === entry.id) : undefined;
  const activeNow = now !== undefined && !now.trashed;
  const stale = writer.changeId !== reading.revision;
  const chapters = useMemo(() => outlineChapters(snapshot, show), [snapshot, t]);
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
    `${formats.number(counts.scenes)} ${countForm(props.language, counts.scenes, t.sceneCount)}`,
    `${formats.number(counts.characters)} ${countForm(props.language, counts.characters, t.characterCount)}`,
    ...(counts.cards > 0 ? [`${formats.number(counts.cards)} ${countForm(props.language, counts.cards, t.cardCount)}`] : []),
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
              <TextPagesView text={entry.text} language={props.language} />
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
