import { excerptParts } from './excerpt';
import type { ResultItem } from './search-scenes';

/** The excerpt of a match with the match itself marked. */
export function Excerpt({ item }: { item: ResultItem }) {
  const parts = excerptParts(item.excerpt, item.from, item.text);
  return (
    <span class="search-excerpt">
      {parts.before}
      {parts.match && <mark>{parts.match}</mark>}
      {parts.after}
    </span>
  );
}

/** Where a result is: its scene title and chapter. */
export function ResultPlace({ item }: { item: ResultItem }) {
  return (
    <span class="search-place">
      <span class="search-scene-title">{item.title}</span>
      <span class="search-chapter">{item.chapter}</span>
    </span>
  );
}

/** One button per result; choosing one leads to its passage. */
export function ResultList(props: { items: readonly ResultItem[]; disabled: boolean; onChoose: (item: ResultItem) => void }) {
  return (
    <ol class="search-results">
      {props.items.map((item) => (
        <li key={`${item.sceneId}:${item.from}`}>
          <button type="button" class="search-result" disabled={props.disabled} onClick={() => props.onChoose(item)}>
            <ResultPlace item={item} />
            <Excerpt item={item} />
          </button>
        </li>
      ))}
    </ol>
  );
}
