/** Contributions and publication opinions of the moment shown, as the reader lists them. */
import type { ContributionList, PublicationReview } from '../web/records';
import { el, texts } from './page';

/** Draws the verified contributions, or "unavailable". */
export function drawContributions(container: HTMLElement, list: ContributionList | null): void {
  const t = texts();
  if (!list) {
    container.replaceChildren(el('p', t.unavailableContributions, 'summary'));
    return;
  }
  const items = list.entries.map((item) => {
    const { entry } = item;
    const article = el('article');
    article.append(el('h3', `${entry.name} — ${entry.sceneTitle}`), el('p', t.contributionKinds[entry.kind]), el('p', item.current ? t.unchangedScene : t.changedScene));
    if (entry.passage) {
      const state = item.passage === null || item.passage === undefined ? t.unavailablePassage : item.passage.current ? t.unchangedPassage : t.changedPassage;
      article.append(el('blockquote', entry.passage.quote), el('p', state));
    }
    if (entry.body !== '') article.append(el('p', entry.body, 'body'));
    article.append(el('p', `${t.key} ${item.fingerprint}`, 'key'));
    return article;
  });
  container.replaceChildren(el('p', `${list.entries.length} ${t.verifiedContributions} · ${list.invalid} ${t.unverifiable}`, 'summary'), ...items);
}

/** Draws each signer's status and current opinions, or "unavailable". */
export function drawPublication(container: HTMLElement, review: PublicationReview | null): void {
  const t = texts();
  if (!review) {
    container.replaceChildren(el('p', t.unavailableOpinions, 'summary'));
    return;
  }
  const items = review.reviewers.map((reviewer) => {
    const article = el('article');
    article.append(el('h3', t.statuses[reviewer.status]), el('p', `${t.key} ${reviewer.fingerprint}`, 'key'));
    for (const tip of reviewer.tips) {
      article.append(el('p', tip.name));
      if (tip.body !== '') article.append(el('p', tip.body, 'body'));
    }
    return article;
  });
  container.replaceChildren(el('p', `${review.entries.size} ${t.verifiedOpinions} · ${review.invalid} ${t.unverifiable}`, 'summary'), ...items);
}
