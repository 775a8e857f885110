/** The comparison of a version's scene text with the current text, on request. */
import type { Language } from '../base';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { comparisonPages } from './pages';
import { Pager } from './pager';
import type { ComparisonPart, ComparisonResult } from './protocol';
import { runComparison, type ComparisonOptions } from './run-comparison';
import { COMPARE_TEXTS } from './texts';
import { useNumber } from './use-number';

/** Props of {@link ComparisonView}. */
export interface ComparisonViewProps {
  /** The scene's text at the version. */
  readonly before: string;
  /** The scene's text now. */
  readonly after: string;
  readonly language: Language;
  /** Tests start their own workers. */
  readonly options?: ComparisonOptions;
}

interface Request {
  readonly before: string;
  readonly after: string;
}

type Phase = 'idle' | 'running' | 'failed';

/** One piece of the comparison text, marked so that removed and added differ without colour. */
function Piece({ part }: { part: ComparisonPart }) {
  if (part.kind === 'added') return <ins>{part.text}</ins>;
  if (part.kind === 'removed') return <del>{part.text}</del>;
  return <>{part.text}</>;
}

/** "Compare with current text", its status, its note and legend, and the paged result. */
export function ComparisonView(props: ComparisonViewProps) {
  const t = COMPARE_TEXTS[props.language];
  const number = useNumber(props.language);
  const [phase, setPhase] = useState<Phase>('idle');
  const [result, setResult] = useState<ComparisonResult | null>(null);
  const [asked, setAsked] = useState<Request | null>(null);
  const [page, setPage] = useState(0);
  const running = useRef<AbortController | null>(null);
  // The texts of now, read when an answer lands.
  const texts = useRef<Request>({ before: props.before, after: props.after });
  texts.current = { before: props.before, after: props.after };

  useEffect(() => () => running.current?.abort(), []);

  const compare = () => {
    if (phase === 'running') return;
    running.current?.abort();
    const controller = new AbortController();
    running.current = controller;
    const request = { before: props.before, after: props.after };
    setResult(null);
    setPage(0);
    setAsked(request);
    setPhase('running');
    const still = () => !controller.signal.aborted && texts.current.before === request.before && texts.current.after === request.after;
    runComparison(request.before, request.after, controller.signal, props.options).then(
      (answer) => {
        if (running.current === controller) running.current = null;
        if (controller.signal.aborted) return;
        setPhase('idle');
        if (still()) setResult(answer);
      },
      () => {
        if (running.current === controller) running.current = null;
        if (controller.signal.aborted) return;
        setPhase(still() ? 'failed' : 'idle');
      },
    );
  };

  const cancel = () => {
    running.current?.abort();
    running.current = null;
    setPhase('idle');
  };

  const pages = useMemo(() => (result ? comparisonPages(result.parts) : []), [result]);
  const shownPage = Math.min(page, Math.max(0, pages.length - 1));
  const stale = asked !== null && (asked.before !== props.before || asked.after !== props.after);

  let status = '';
  if (phase === 'running') status = t.comparing;
  else if (stale) status = t.stale;
  else if (phase === 'failed') status = t.unavailable;

  let note = '';
  if (result) {
    note = t.note;
    if (!result.detailed) note += ` ${t.coarse}`;
    if (result.parts.every((p) => p.kind === 'equal')) note += ` ${t.noChanges}`;
  }

  return (
    <div class="comparison-view">
      <div class="comparison-actions">
        <button type="button" disabled={phase === 'running'} onClick={compare}>
          {t.compare}
        </button>
        {phase === 'running' && (
          <button type="button" onClick={cancel}>
            {t.cancel}
          </button>
        )}
      </div>
      <p class={phase === 'failed' || stale ? 'comparison-status comparison-alert' : 'comparison-status'} role="status" aria-busy={phase === 'running' ? 'true' : undefined}>
        {status}
      </p>
      {result && (
        <>
          <p class="comparison-note">{note}</p>
          <p class="comparison-legend">
            <del>{t.removed}</del>
            {' · '}
            <ins>{t.added}</ins>
          </p>
          <div class="comparison-text" tabIndex={0} role="region" aria-label={t.box}>
            {(pages[shownPage] ?? []).map((part, i) => (
              <Piece key={i} part={part} />
            ))}
          </div>
          {pages.length > 1 && (
            <Pager label={t.comparisonPages} page={shownPage} count={pages.length} previous={t.previousPage} next={t.nextPage} number={number} onPage={setPage} />
          )}
        </>
      )}
    </div>
  );
}
