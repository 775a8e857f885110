/** The disclosed record of a request and the validated proposal it receives. */
import type { Language } from '../base';
import type { ReferenceKind } from '../model';

/** What the author asks for. */
export type Task = 'language' | 'plot' | 'character' | 'draft';

/** Kinds of observation a proposal may carry. */
export type ObservationKind = 'language' | 'continuity' | 'style';

/** One disclosed part: a scene slice ("s" + position) or a whole card ("r" + position). */
export interface RequestPart {
  readonly id: string;
  readonly kind: 'scene' | ReferenceKind;
  readonly title: string;
  /** The chapter's display name (season prefix included); scene parts only. */
  readonly chapter?: string;
  readonly text: string;
  /** Whether edits may target the part (writable scene parts only). */
  readonly writable: boolean;
}

/** A remark on one part. */
export interface Observation {
  readonly kind: ObservationKind;
  readonly partId: string;
  readonly text: string;
}

/** A proposed change of one part's text; offsets in UTF-16 units of that part's text. */
export interface ProposalEdit {
  readonly partId: string;
  readonly from: number;
  readonly to: number;
  readonly replacement: string;
}

/** A validated reply, frozen. */
export interface Proposal {
  readonly requestId: string;
  readonly observations: readonly Observation[];
  readonly edits: readonly ProposalEdit[];
}

/** What is sent, frozen: the record the preview shows and the input record is written from. */
export interface AssistanceRequestRecord {
  readonly id: string;
  readonly task: Task;
  readonly language: Language;
  readonly instruction: string;
  readonly parts: readonly RequestPart[];
  readonly previousInstruction?: string;
  readonly previousResponse?: Proposal;
}
