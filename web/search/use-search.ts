/** Running the panel's search: a wait after the last change, one search at a time. */
import { useEffect, useState } from 'preact/hooks';
import { SEARCH_DELAY_MS, SearchLimit } from './limits';
import { searchScenes, type ResultPage, type SearchCursor, type SearchOptions } from './search-scenes';
import type { SearchWriter } from './use-writer';

/** The search behind what the panel shows, named by its key. */
export type SearchState =
  | { readonly phase: 'searching'; readonly key: string }
  | { readonly phase: 'shown'; readonly key: string; readonly page: ResultPage; readonly revision: number }
  | { readonly phase: 'failed'; readonly key: string };

/** The key of a page of results: query, case flag, revision and cursor. */
export function searchKey(query: string, caseSensitive: boolean, revision: number, cursor: SearchCursor | null): string {
  return JSON.stringify([query, caseSensitive, revision, cursor?.sceneId ?? null, cursor?.from ?? 0]);
}

/**
 * Searches 250 ms after the last change of query, case flag, cursor or
 * revision; a newer change cancels the search in progress. A page is kept only
 * if the revision did not move while it was found.
 */
export function useSearch(writer: SearchWriter, query: string, caseSensitive: boolean, cursor: SearchCursor | null, options?: SearchOptions): SearchState | null {
  const revision = writer.changeId;
  const key = searchKey(query, caseSensitive, revision, cursor);
  const [state, setState] = useState<SearchState | null>(null);
  useEffect(() => {
    if (query === '') return;
    const controller = new AbortController();
    setState((s) => (s?.key === key ? s : { phase: 'searching', key }));
    const timer = setTimeout(() => {
      searchScenes(writer.work, query, caseSensitive, cursor, controller.signal, SearchLimit.pageSize, options).then(
        (page) => {
          if (!controller.signal.aborted && writer.changeId === revision) setState({ phase: 'shown', key, page, revision });
        },
        () => {
          if (!controller.signal.aborted) setState({ phase: 'failed', key });
        },
      );
    }, SEARCH_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [writer, key]);
  return query !== '' && state?.key === key ? state : query === '' ? null : { phase: 'searching', key };
}
