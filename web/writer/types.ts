/** The shapes the Writer works with and answers. */
import type * as Y from 'yjs';
import type { Outline, Snapshot } from '../model';
import type { ContributionList, PublicationReview } from '../records';
import type { Journal } from '../storage';

/** Save state of a Writer. */
export type SaveState = 'saved' | 'pending' | 'failed';

/**
 * What the Writer needs of a Journal. A journal without `history` keeps no versions, one without
 * `archive` cannot give archive data, one without `opening` and `mergedState` replays every update
 * on opening, one without `identity` cannot sign and one without
 * `permanence` keeps no receipts.
 */
export type WriterJournal = Pick<Journal, 'load' | 'append' | 'close'> &
  Partial<Pick<Journal, 'sealAhead' | 'opening' | 'mergedState' | 'history' | 'archive' | 'identity' | 'signingPublicKey' | 'permanence'>>;

/** Writes the first content of a work whose journal holds nothing yet. */
export type Initialize = (doc: Y.Doc) => void | Promise<void>;

/** What can stand in for the platform when a Writer opens. */
export interface WriterOptions {
  /** The clock of version times and of the automatic versions' spacing. */
  readonly now?: () => number;
}

/** What `versionPreview` tells about a version. */
export interface VersionPreview {
  readonly outline: Outline;
  /** The scene's text at that version, or null when the scene did not exist then. */
  readonly text: string | null;
  readonly sceneCount: number;
  /** Sum of the lengths of every scene text, trashed scenes included. */
  readonly characters: number;
  readonly referenceCount: number;
}

/** A version read for the history panel. Contributions and publication are null when they cannot be computed. */
export interface VersionReading {
  readonly snapshot: Snapshot;
  readonly contributions: ContributionList | null;
  readonly publication: PublicationReview | null;
}

/** What a bulk edit did: how many edits it applied, and whether the work is saved afterwards. */
export interface EditResult {
  readonly count: number;
  readonly saved: boolean;
}
