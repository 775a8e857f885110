import type { Language } from '../../base';
import type { PublicationEntry } from '../publication';
import type { PublicationReview, Reviewer } from '../review';
import { formatDate } from './format';
import { RECORDS_TEXTS } from './texts';

/** Props of {@link ReviewView}. */
export interface ReviewViewProps {
  readonly language: Language;
  readonly review: PublicationReview | undefined;
  readonly computing: boolean;
  readonly failed: boolean;
  readonly onRetry?: () => void;
}

/** A signer's name: from its tip, else from an earlier opinion, else none. */
function signerName(reviewer: Reviewer, review: PublicationReview): string | null {
  if (reviewer.tips.length > 0) return reviewer.tips[0].name;
  for (const entry of review.entries.values()) if (entry.publicKey === reviewer.publicKey) return entry.name;
  return null;
}

function Opinion({ entry, hash, language }: { entry: PublicationEntry; hash: string; language: Language }) {
  const t = RECORDS_TEXTS[language];
  return (
    <li class="opinion" data-id={entry.id}>
      <p class="opinion-kind">
        {entry.kind === 'approve' ? t.approval : t.changesRequested}
        {' · '}
        {entry.name}
      </p>
      <p class="opinion-copy">{entry.workHash === hash ? t.onThisCopy : t.onAnotherCopy}</p>
      {entry.body !== '' && <p class="opinion-body">{entry.body}</p>}
      <time dateTime={new Date(entry.createdAt).toISOString()}>{formatDate(entry.createdAt, language)}</time>
    </li>
  );
}

/** Each signer of a review with where they stand, their current opinions and the earlier ones. */
export function ReviewView({ language, review, computing, failed, onRetry }: ReviewViewProps) {
  const t = RECORDS_TEXTS[language];
  return (
    <div class="review-view">
      {computing && (
        <p class="records-status" role="status">
          {t.checking}
        </p>
      )}
      {failed && (
        <p class="records-error" role="alert">
          {t.opinionsUnavailable}{' '}
          {onRetry && (
            <button type="button" onClick={onRetry}>
              {t.retry}
            </button>
          )}
        </p>
      )}
      {review && !failed && <p class="records-note">{review.reviewers.length > 0 ? t.participants : t.noOpinions}</p>}
      {review && review.invalid > 0 && <p class="records-warning">{t.leftOut}</p>}
      {review && review.reviewers.length > 0 && (
        <ul class="reviewers">
          {review.reviewers.map((reviewer) => {
            const tips = new Set(reviewer.tips.map((e) => e.id));
            const earlier = [...review.entries.values()].filter((e) => e.publicKey === reviewer.publicKey && !tips.has(e.id)).sort((a, b) => b.createdAt - a.createdAt);
            return (
              <li key={reviewer.publicKey} class="reviewer" data-status={reviewer.status}>
                <p class="reviewer-name">
                  {signerName(reviewer, review) ?? t.unnamed}
                  {reviewer.own ? t.you : ''}
                </p>
                <details class="signature-fold">
                  <summary>{t.signature}</summary>
                  <code class="fingerprint">{reviewer.fingerprint}</code>
                </details>
                <p class="reviewer-status">{t.statuses[reviewer.status]}</p>
                {reviewer.tips.length > 0 && (
                  <ul class="opinions">
                    {reviewer.tips.map((entry) => (
                      <Opinion key={entry.id} entry={entry} hash={review.hash} language={language} />
                    ))}
                  </ul>
                )}
                {earlier.length > 0 && (
                  <details class="previous-opinions">
                    <summary>{t.previousOpinions}</summary>
                    <ul class="opinions">
                      {earlier.map((entry) => (
                        <Opinion key={entry.id} entry={entry} hash={review.hash} language={language} />
                      ))}
                    </ul>
                    <p class="records-note">{t.localDates}</p>
                  </details>
                )}
              </li>
            );
          })}
        </ul>
      )}
      <details class="about-opinions">
        <summary>{t.aboutOpinions}</summary>
        <p>{t.aboutOpinionsText}</p>
        <p>{t.localDates}</p>
        <p>{t.aboutSignaturesText}</p>
      </details>
    </div>
  );
}
