/** What the copies manager reads of a Writer to tell whether the work moved. */
export interface StampSource {
  readonly changeId: number;
  /** Newest first. */
  readonly versions: readonly { readonly id: string }[];
}

/**
 * The stamp of a work state: the Writer's change id and its newest version's id. A version marked
 * without any other change moves it too, so the copy then carries that version.
 */
export function workStamp(writer: StampSource): string {
  return `${writer.changeId}:${writer.versions[0]?.id ?? ''}`;
}
