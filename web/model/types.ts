import type * as Y from 'yjs';
import type { Language } from '../base';

/** Kind of a reference card. */
export type ReferenceKind = 'character' | 'place' | 'note';

/** Kind of a work organised in seasons and episodes. */
export type SeriesKind = 'series' | 'mini-series';

/** Every value `series-kind` may hold; "chapters" is a plain work. */
export type StructureKind = 'chapters' | SeriesKind;

/**
 * Optional details of a work. Author and summary may be empty strings.
 * Author: clean, at most 160 units; summary: clean, at most 2000 units.
 */
export interface WorkDetails {
  author?: string;
  summary?: string;
  /** The language the work's text is written in. */
  language?: Language;
}

/** A season of a series, with its displayed (disambiguated) title. */
export interface Season {
  id: string;
  title: string;
}

/**
 * The series organisation of a work: seasons in order and the season of each
 * chapter ("episode"). `episodeSeasons` is a null-prototype record, so any
 * chapter id — even "__proto__" — is an ordinary key.
 */
export interface Series {
  kind: SeriesKind;
  seasons: Season[];
  episodeSeasons: Record<string, string>;
}

/** One scene as the work view shows it. `text` is the live shared text. */
export interface SceneView {
  id: string;
  chapter: string;
  /** The chapter's displayed title, prefixed by "season — " inside a season. */
  chapterTitle: string;
  title: string;
  text: Y.Text;
  trashed: boolean;
  position: number;
}

/** One reference card as the work view shows it. `text` is the live shared text. */
export interface ReferenceView {
  id: string;
  kind: ReferenceKind;
  title: string;
  text: Y.Text;
  archived: boolean;
}

/**
 * The work view: the one read-only form in which the rest of the front end
 * sees a work. Each read builds a fresh value; nothing in it is shared with
 * the document except the live texts.
 */
export interface WorkView {
  title: string;
  /** Present only when the document holds at least one details key. */
  details?: WorkDetails;
  /** Every card, sorted by id in code-unit order. */
  references: ReferenceView[];
  /** Listed chapter ids in work order (regrouped by season for a series). */
  chapters: string[];
  /**
   * Displayed title of each listed chapter whose title differs from its id
   * (null-prototype record). Use {@link chapterDisplayTitle} to read one.
   */
  chapterTitles: Record<string, string>;
  /** Present only for a series. */
  series?: Series;
  /** Every scene, trashed ones included, sorted by position then id. */
  scenes: SceneView[];
}

/**
 * A group of chapters in the plan: a season, or the trailing group of
 * chapters assigned to no season (`id` and `title` null). Without a series
 * there is one group with a null id holding every chapter.
 */
export interface SeasonGroup {
  id: string | null;
  title: string | null;
  chapters: string[];
}

/** A scene in an outline: structure only, no text. */
export interface OutlineScene {
  id: string;
  chapter: string;
  title: string;
  trashed: boolean;
}

/** The structure of a work without texts or cards (outline versions and restores). */
export interface Outline {
  title: string;
  details?: WorkDetails;
  chapters: string[];
  series?: Series;
  /** Present only when non-empty. */
  chapterTitles?: Record<string, string>;
  scenes: OutlineScene[];
}

/** A scene in a snapshot: its outline entry plus its text. */
export interface SnapshotScene extends OutlineScene {
  text: string;
}

/** A reference card in a snapshot, with its text as a string. */
export interface SnapshotReference {
  id: string;
  kind: ReferenceKind;
  title: string;
  text: string;
  archived: boolean;
}

/** A whole work as plain data (whole-work versions and restores). */
export interface Snapshot extends Omit<Outline, 'scenes'> {
  scenes: SnapshotScene[];
  /** Present only when the work has at least one card. */
  references?: SnapshotReference[];
}

/** A scene of the manuscript (export input). */
export interface ManuscriptScene {
  title: string;
  text: string;
}

/** A chapter of the manuscript, titled as displayed, with its active scenes. */
export interface ManuscriptChapter {
  title: string;
  scenes: ManuscriptScene[];
}

/** The input of every document export: active scenes only, no cards. */
export interface Manuscript {
  title: string;
  chapters: ManuscriptChapter[];
  /** Present only for a series: its kind and the season titles in order. */
  series?: { kind: SeriesKind; seasons: string[] };
}

/** A scene of an import draft. */
export interface DraftScene {
  title: string;
  text: string;
}

/** A chapter of an import draft. */
export interface DraftChapter {
  title: string;
  scenes: DraftScene[];
}

/** A manuscript read from an imported file, before it becomes part of a work. */
export interface ImportDraft {
  title: string;
  chapters: DraftChapter[];
}

/** Proposed totals for the capacity rule (non-negative safe integers). */
export interface CapacityCounts {
  chapters: number;
  scenes: number;
}
