/** Revision guards of operations that wait while the work may change. */

/** What the guards read of a Writer. */
export interface RevisionSource {
  readonly changeId: number;
}

/** The current revision; fails with `code` when the caller expected another one. */
export function guardRevision(writer: RevisionSource, expected: number | undefined, code: string): number {
  const revision = writer.changeId;
  if (expected !== undefined && expected !== revision) throw new Error(code);
  return revision;
}

/** Fails with `code` when the work moved since `revision`. */
export function assertUnchanged(writer: RevisionSource, revision: number, code: string): void {
  if (writer.changeId !== revision) throw new Error(code);
}
