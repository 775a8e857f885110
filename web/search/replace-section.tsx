/** Replacing every match after a preview, as one Writer operation. */
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { SearchLimit } from './limits';
import { isPreviewCurrent, previewOutcome, replacementKey, type ReplacementPreview } from './preview';
import { Excerpt, ResultPlace } from './result-list';
import { searchScenes, type SearchOptions } from './search-scenes';
import type { SearchTexts } from './texts';
import { useAlive, type SearchWriter } from './use-writer';

const PREVIEW_PAGE = 40;

/** What the replacement flow last said. */
type Message =
  | { readonly kind: 'changed' | 'too-many' | 'failed' }
  | { readonly kind: 'saved' | 'not-saved'; readonly count: number };

/** Props of {@link ReplaceSection}. */
export interface ReplaceSectionProps {
  readonly writer: SearchWriter;
  readonly t: SearchTexts;
  readonly number: (n: number) => string;
  readonly query: string;
  readonly caseSensitive: boolean;
  /** Which operation runs, shared with the panel so that every control waits. */
  readonly busy: boolean;
  readonly setBusy: (busy: boolean) => void;
  /** Bumped by the panel whenever the query or the case flag changes. */
  readonly inputSerial: number;
  readonly searchOptions?: SearchOptions;
}

/** The folded "Replace…" section of the search panel. */
export function ReplaceSection(props: ReplaceSectionProps) {
  const { writer, t, number, query, caseSensitive, busy, setBusy } = props;
  const [replacement, setReplacement] = useState('');
  const [preview, setPreview] = useState<ReplacementPreview | null>(null);
  const [page, setPage] = useState(0);
  const [message, setMessage] = useState<Message | null>(null);
  const [phase, setPhase] = useState<'idle' | 'previewing' | 'confirming'>('idle');
  const running = useRef<AbortController | null>(null);
  const previewHeading = useRef<HTMLHeadingElement>(null);
  const alive = useAlive();
  const key = replacementKey(query, caseSensitive, replacement);

  // Any typing drops the preview and whatever was said about it.
  const drop = () => {
    running.current?.abort();
    running.current = null;
    setPreview(null);
    setPage(0);
    setMessage(null);
  };
  useEffect(() => {
    if (props.inputSerial > 0) drop();
  }, [props.inputSerial]);

  // A replacement whose save was not yet confirmed reports it once the Writer has saved.
  useEffect(() => {
    if (message?.kind === 'not-saved' && writer.state === 'saved') setMessage({ kind: 'saved', count: message.count });
  });

  useEffect(() => () => running.current?.abort(), []);

  // A new preview sits below the fold of the panel: bring it, and the reader's focus, to it.
  useLayoutEffect(() => {
    const heading = previewHeading.current;
    if (!preview || !heading) return;
    heading.parentElement?.scrollIntoView?.({ block: 'nearest' });
    heading.focus({ preventScroll: true });
  }, [preview]);

  const runPreview = async () => {
    if (busy || query === '') return;
    drop();
    const controller = new AbortController();
    running.current = controller;
    const revision = writer.changeId;
    const previewKey = key;
    setBusy(true);
    setPhase('previewing');
    try {
      const found = await searchScenes(writer.work, query, caseSensitive, null, controller.signal, SearchLimit.replacements, props.searchOptions);
      if (!alive.current || controller.signal.aborted) return;
      const outcome = previewOutcome(found, replacement, revision, previewKey, writer.changeId);
      if (outcome.kind === 'preview') setPreview(outcome.preview);
      else setMessage({ kind: outcome.kind });
    } catch {
      if (alive.current && !controller.signal.aborted) setMessage({ kind: 'failed' });
    } finally {
      if (running.current === controller) running.current = null;
      if (alive.current) {
        setBusy(false);
        setPhase('idle');
      }
    }
  };

  const confirm = async () => {
    if (busy || !preview || preview.items.length === 0) return;
    setBusy(true);
    setPhase('confirming');
    try {
      const { count, saved } = await writer.replaceMatches(preview.items, replacement, preview.revision, t.label);
      if (!alive.current) return;
      setPreview(null);
      setPage(0);
      setMessage({ kind: saved ? 'saved' : 'not-saved', count });
    } catch (error) {
      if (!alive.current) return;
      setPreview(null);
      setMessage({ kind: error instanceof Error && error.message === 'MIRL_CHANGED_DURING_REPLACEMENT' ? 'changed' : 'failed' });
    } finally {
      if (alive.current) {
        setBusy(false);
        setPhase('idle');
      }
    }
  };

  const current = preview && isPreviewCurrent(preview, writer.changeId, key) ? preview : null;
  const stale = preview !== null && current === null;
  const pages = current ? Math.ceil(current.items.length / PREVIEW_PAGE) : 0;
  const shown = current ? current.items.slice(page * PREVIEW_PAGE, (page + 1) * PREVIEW_PAGE) : [];

  let status: { text: string; alert: boolean } | null = null;
  if (phase === 'previewing') status = { text: t.preparing, alert: false };
  else if (phase === 'confirming') status = { text: t.saving, alert: false };
  else if (stale || message?.kind === 'changed') status = { text: t.workChanged, alert: true };
  else if (message?.kind === 'too-many') status = { text: t.tooMany, alert: true };
  else if (message?.kind === 'failed') status = { text: t.replaceFailed, alert: true };
  else if (message?.kind === 'not-saved') status = { text: t.notSaved, alert: true };
  else if (message?.kind === 'saved') status = { text: `${number(message.count)} · ${t.saved}`, alert: false };

  return (
    <details class="search-replace">
      <summary>{t.replaceSection}</summary>
      <label class="search-field">
        <span>{t.replaceWith}</span>
        <input
          type="text"
          value={replacement}
          maxLength={SearchLimit.replacementText}
          autoComplete="off"
          spellcheck={false}
          disabled={busy}
          onInput={(e) => {
            setReplacement(e.currentTarget.value);
            drop();
          }}
        />
      </label>
      <button type="button" disabled={busy || query === ''} onClick={runPreview}>
        {t.preview}
      </button>
      <p class="search-note">{t.replaceNote}</p>
      {status && (
        <p class={status.alert ? 'search-replace-status search-alert' : 'search-replace-status'} role={status.alert ? 'alert' : 'status'}>
          {status.text}
        </p>
      )}
      {current && (
        <section class="replacement-preview">
          <h4 ref={previewHeading} tabIndex={-1}>
            {t.preview}
          </h4>
          <p class="search-count">{current.items.length === 0 ? t.nothingToChange : `${number(current.items.length)} · ${t.inWork}`}</p>
          {shown.length > 0 && (
            <ol class="search-results">
              {shown.map((item) => (
                <li key={`${item.sceneId}:${item.from}`} class="replacement-item">
                  <ResultPlace item={item} />
                  <Excerpt item={item} />
                  <span class="replacement-change">
                    <del>{item.text}</del>
                    <span aria-hidden="true"> → </span>
                    {replacement === '' ? <span class="replacement-delete">{t.delete}</span> : <ins>{replacement}</ins>}
                  </span>
                </li>
              ))}
            </ol>
          )}
          {pages > 1 && (
            <div class="search-pager">
              <button type="button" disabled={busy || page === 0} onClick={() => setPage(page - 1)}>
                {t.previousPage}
              </button>
              <button type="button" disabled={busy || page >= pages - 1} onClick={() => setPage(page + 1)}>
                {t.nextPage}
              </button>
            </div>
          )}
          <div class="search-actions">
            <button type="button" disabled={busy} onClick={drop}>
              {t.cancel}
            </button>
            <button type="button" class="search-confirm" disabled={busy || current.items.length === 0} onClick={confirm}>
              {t.confirm}
            </button>
          </div>
        </section>
      )}
    </details>
  );
}
