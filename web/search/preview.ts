/** The replacement preview: what a confirmation will change, and when it still may. */
import type { ResultItem, ResultPage } from './search-scenes';

/** The matches to replace, the revision they were found at and the key of the request. */
export interface ReplacementPreview {
  readonly items: readonly ResultItem[];
  readonly revision: number;
  readonly key: string;
}

/** The key of a replacement: the query, the case flag and the replacement text. */
export function replacementKey(query: string, caseSensitive: boolean, replacement: string): string {
  return JSON.stringify([query, caseSensitive, replacement]);
}

/** What a finished preview search gives. */
export type PreviewOutcome =
  | { readonly kind: 'changed' }
  | { readonly kind: 'too-many' }
  | { readonly kind: 'preview'; readonly preview: ReplacementPreview };

/**
 * Turns the page of every match into a preview: refused when the work moved
 * while it was found or when there are more than the page could hold; matches
 * that already read as the replacement are left out.
 */
export function previewOutcome(page: ResultPage, replacement: string, revision: number, key: string, revisionNow: number): PreviewOutcome {
  if (revisionNow !== revision) return { kind: 'changed' };
  if (page.next) return { kind: 'too-many' };
  return { kind: 'preview', preview: { items: page.items.filter((item) => item.text !== replacement), revision, key } };
}

/** Whether a preview may still be confirmed. */
export function isPreviewCurrent(preview: ReplacementPreview, revision: number, key: string): boolean {
  return preview.revision === revision && preview.key === key;
}
