import { useState } from 'preact/hooks';
import type { PanelContext } from '../../shell';
import { BODY_MAX_UNITS, NAME_MAX_UNITS } from '../fields';
import type { PublicationKind } from '../publication';
import { useContributorName } from './contributor-name';
import { ReviewView } from './review-view';
import { RECORDS_TEXTS } from './texts';
import { REVIEW_DELAY_MS } from './use-contributions';
import { useRecomputed } from './use-recomputed';

type Status = 'idle' | 'saving' | 'saved' | 'failed';

/** "Review": an opinion on the whole present manuscript, and where every signer stands. */
export function ReviewPanel({ ctx }: { ctx: PanelContext }) {
  const t = RECORDS_TEXTS[ctx.prefs.language];
  const writer = ctx.writer;
  const review = useRecomputed(writer, REVIEW_DELAY_MS, (signal) => writer.publicationReview(signal));
  const [name, setName] = useContributorName(writer);
  const [body, setBody] = useState('');
  const [status, setStatus] = useState<Status>('idle');
  const named = name.trim() !== '';
  // The buttons wait for the review of the present text.
  const waiting = review.computing || status === 'saving';

  const give = async (kind: PublicationKind) => {
    if (waiting || !named) return;
    setStatus('saving');
    try {
      await writer.reviewPublication(kind, name, body);
      setStatus('saved');
      setBody('');
    } catch {
      setStatus('failed');
    }
  };

  return (
    <div class="records-panel review-panel">
      <p class="records-note">{t.reviewIntro}</p>
      <label>
        {t.name}
        <input type="text" class="contributor-name" maxLength={NAME_MAX_UNITS} autoComplete="off" value={name} onInput={(e) => setName((e.target as HTMLInputElement).value)} />
      </label>
      <div class="publication-review">
        <label>
          {t.reviewMessage}
          <textarea class="review-message" maxLength={BODY_MAX_UNITS} value={body} disabled={status === 'saving'} onInput={(e) => setBody((e.target as HTMLTextAreaElement).value)} />
        </label>
        <div class="records-buttons">
          <button type="button" class="review-ready" disabled={waiting || !named} onClick={() => give('approve')}>
            {t.ready}
          </button>
          <button type="button" class="review-changes" disabled={waiting || !named || body.trim() === ''} onClick={() => give('changes-needed')}>
            {t.needsReview}
          </button>
        </div>
        {!named && <p class="records-hint">{t.nameFirst}</p>}
        {status === 'saving' && (
          <p class="records-status" role="status">
            {t.savingOpinion}
          </p>
        )}
        {status === 'saved' && (
          <p class="records-status" role="status">
            {t.opinionSaved}
          </p>
        )}
        {status === 'failed' && (
          <p class="records-error" role="alert">
            {t.opinionFailed}
          </p>
        )}
      </div>
      <ReviewView language={ctx.prefs.language} review={review.value} computing={review.computing} failed={review.failed} onRetry={review.retry} />
    </div>
  );
}
