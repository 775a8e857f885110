/** What the history panel takes from its surroundings. */
import type { ComponentChildren } from 'preact';
import type { Language, LocalText } from '../base';
import type { ContributionList, PublicationReview } from '../records';
import type { VersionRecord } from '../storage';
import type { Writer } from '../writer';

/** What the panel needs of the Writer. */
export type HistoryWriter = Pick<
  Writer,
  'versions' | 'versionError' | 'changeId' | 'work' | 'subscribe' | 'checkpoint' | 'versionReading' | 'restoreVersion' | 'restoreOutlineVersion' | 'restoreWorkVersion'
>;

/** Handed to the comparison of a version's scene with the current text. */
export interface ComparisonInput {
  readonly sceneId: string;
  readonly versionText: string;
  readonly currentText: string;
}

/** Handed to the contributions section: a version's contributions, or none chosen (show the current ones). */
export interface ContributionsInput {
  readonly version: VersionRecord | null;
  /** The contributions computed on the version's document; null when none is chosen or they could not be computed. */
  readonly contributions: ContributionList | null;
  readonly sceneId: string | null;
}

/** Props of {@link HistoryPanel}. */
export interface HistoryPanelProps {
  readonly writer: HistoryWriter;
  readonly language: Language;
  /** The scene open in the writing area. */
  readonly sceneId: string | null;
  readonly showNotice: (text: LocalText) => void;
  /** The comparison with the current text, drawn under an active scene's version text. */
  readonly renderComparison?: (input: ComparisonInput) => ComponentChildren;
  /** The publication review of the version read; its section is drawn only when this is given. */
  readonly renderOpinions?: (publication: PublicationReview | null) => ComponentChildren;
  /** The contributions; their section is drawn only when this is given. */
  readonly renderContributions?: (input: ContributionsInput) => ComponentChildren;
}

