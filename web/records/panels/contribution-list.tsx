import { useEffect, useState } from 'preact/hooks';
import type { Language } from '../../base';
import type { ContributionList, VerifiedContribution } from '../list-contributions';
import { formatDate, formatNumber, nameToken } from './format';
import { RECORDS_TEXTS } from './texts';

/** Entries shown per page. */
export const CONTRIBUTIONS_PER_PAGE = 20;

/** Props of {@link ContributionListView}. */
export interface ContributionListProps {
  readonly language: Language;
  /** The computed list; undefined while the first computation runs. */
  readonly list: ContributionList | undefined;
  readonly computing: boolean;
  readonly failed: boolean;
  readonly onRetry?: () => void;
  /** Only the entries of this scene. */
  readonly sceneId?: string | null;
  /** The list of a version read in the history panel. */
  readonly moment?: boolean;
  /** Opens the scene and selects a resolved passage. */
  readonly onReturn?: (entry: VerifiedContribution) => void;
}

/** A verified contribution as the lists show it. */
function Entry({ item, language, moment, onReturn }: { item: VerifiedContribution; language: Language; moment: boolean; onReturn?: (entry: VerifiedContribution) => void }) {
  const t = RECORDS_TEXTS[language];
  const { entry } = item;
  const passage = entry.passage;
  return (
    <li class="contribution-entry" data-id={entry.id}>
      <p class="contribution-author">
        <span class="contribution-token" aria-hidden="true">
          {nameToken(entry.name)}
        </span>
        <span class="contribution-name">
          {entry.name}
          {item.own ? t.you : ''}
        </span>
      </p>
      <details class="signature-fold">
        <summary>{t.signature}</summary>
        <code class="fingerprint">{item.fingerprint}</code>
      </details>
      <p class="contribution-kind">{t.kinds[entry.kind]}</p>
      {passage && (
        <div class="contribution-passage">
          <blockquote>{passage.quote}</blockquote>
          <p class="passage-state">{item.passage === null ? t.passageUnavailable : item.passage?.current ? t.passageUnchanged : t.passageChanged2}</p>
          {item.passage && onReturn && !moment && (
            <button type="button" class="return-to-passage" onClick={() => onReturn(item)}>
              {t.returnToPassage}
            </button>
          )}
        </div>
      )}
      {entry.body !== '' && <p class="contribution-body">{entry.body}</p>}
      <p class="contribution-verified">
        {t.signatureVerified}
        {' · '}
        {moment ? t.selectedMoment : item.current ? t.sceneUnchanged : t.sceneChanged}
      </p>
      <time class="contribution-date" dateTime={new Date(entry.createdAt).toISOString()}>
        {formatDate(entry.createdAt, language)}
      </time>
    </li>
  );
}

/** The verified contributions of a scene (or of the work), 20 per page, with what could not be verified. */
export function ContributionListView(props: ContributionListProps) {
  const { language, list } = props;
  const t = RECORDS_TEXTS[language];
  const [page, setPage] = useState(0);
  const entries = list ? (props.sceneId === undefined ? list.entries : list.entries.filter((e) => e.entry.sceneId === props.sceneId)) : [];
  const pages = Math.max(1, Math.ceil(entries.length / CONTRIBUTIONS_PER_PAGE));
  const shown = Math.min(page, pages - 1);
  useEffect(() => setPage(0), [props.sceneId]);
  const first = shown * CONTRIBUTIONS_PER_PAGE;
  const slice = entries.slice(first, first + CONTRIBUTIONS_PER_PAGE);
  return (
    <section class="contribution-list" aria-label={t.contributions}>
      <h4>{props.moment ? t.selectedMoment : t.contributions}</h4>
      {props.computing && (
        <p class="records-status" role="status">
          {t.checking}
        </p>
      )}
      {props.failed && (
        <p class="records-error" role="alert">
          {props.moment ? t.momentUnavailable : t.contributionsUnavailable}{' '}
          {props.onRetry && (
            <button type="button" onClick={props.onRetry}>
              {t.retry}
            </button>
          )}
        </p>
      )}
      {list && list.invalid > 0 && <p class="records-warning">{t.leftOut}</p>}
      {list && !props.failed && entries.length === 0 && <p class="records-empty">{t.noContributions}</p>}
      {entries.length > CONTRIBUTIONS_PER_PAGE && (
        <div class="records-pager">
          <span>
            {t.contributions}
            {' · '}
            {formatNumber(first + 1, language)}–{formatNumber(first + slice.length, language)} / {formatNumber(entries.length, language)}
          </span>
          <button type="button" disabled={shown === 0} onClick={() => setPage(shown - 1)}>
            {t.previousPage}
          </button>
          <button type="button" disabled={shown >= pages - 1} onClick={() => setPage(shown + 1)}>
            {t.nextPage}
          </button>
        </div>
      )}
      {slice.length > 0 && (
        <ul class="contribution-entries">
          {slice.map((item) => (
            <Entry key={item.entry.id} item={item} language={language} moment={props.moment === true} onReturn={props.onReturn} />
          ))}
        </ul>
      )}
      <details class="about-signatures">
        <summary>{t.aboutSignatures}</summary>
        <p>{t.aboutSignaturesText}</p>
      </details>
    </section>
  );
}
