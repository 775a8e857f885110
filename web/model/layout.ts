import * as Y from 'yjs';
import { fail, ModelMessage } from './errors';

/** Names of the document's top-level shared types; no other names are used. */
export const TopLevel = {
  work: 'work',
  references: 'references',
  contributions: 'contributions',
  publication: 'publication',
} as const;

/** Fixed keys of the `work` map. */
export const WorkKey = {
  version: 'version',
  id: 'id',
  title: 'title',
  chapters: 'chapters',
  chapterOrder: 'chapterOrder',
  scenes: 'scenes',
  author: 'details/author',
  summary: 'details/summary',
  language: 'details/language',
  seriesKind: 'series-kind',
} as const;

/** Prefixes of the per-chapter and per-season keys of the `work` map. */
export const KeyPrefix = {
  chapterTitle: 'chapterTitle/',
  seasonTitle: 'season-title/',
  seasonRank: 'season-rank/',
  episodeSeason: 'episode-season/',
} as const;

/** Keys of a scene map. */
export const SceneKey = {
  id: 'id',
  chapter: 'chapter',
  title: 'title',
  trashed: 'trashed',
  text: 'text',
  position: 'position',
} as const;

/** Keys of a reference card map. */
export const ReferenceKey = {
  kind: 'kind',
  title: 'title',
  text: 'text',
  archived: 'archived',
} as const;

/** The only value of `version` this model reads and writes. */
export const FORMAT_VERSION = 1;

/** Spacing of scene positions and season ranks. */
export const POSITION_STEP = 1024;

/** Transaction origins; undo managers and sync tell changes apart by them. */
export const Origin = {
  initialize: 'initialize',
  structure: 'structure',
  planMove: 'plan-move',
  details: 'details',
  reference: 'reference',
  import: 'import',
  contribution: 'contribution',
  publication: 'publication',
  replay: 'replay',
  recovery: 'recovery',
  examplePresentation: 'example-presentation',
} as const;

/** A named transaction origin. Renames and restores write with the null origin. */
export type OriginName = (typeof Origin)[keyof typeof Origin];

/** Limits of the model, in UTF-16 code units where they measure text. */
export const Limit = {
  title: 160,
  author: 160,
  summary: 2000,
  chapters: 2000,
  scenes: 10000,
  seasonsRead: 1000,
  seasonsCreated: 250,
  references: 500,
  draftChapters: 1000,
  draftScenes: 5000,
  draftCharacters: 2_000_000,
  manuscriptCharacters: 8_388_608,
  manuscriptScenes: 10000,
  manuscriptChapters: 10000,
} as const;

/** Title of a scene created without one. */
export const DEFAULT_SCENE_TITLE = 'Nouvelle scène';

/** Titles the Library gives a new work, per interface language. */
export const NewWorkTitles = {
  fr: { title: 'Nouvel ouvrage', chapter: 'Chapitre I', scene: 'Première scène' },
  en: { title: 'New work', chapter: 'Chapter I', scene: 'First scene' },
} as const;

/** `work` key of a chapter's displayed title. */
export const chapterTitleKey = (chapterId: string): string => KeyPrefix.chapterTitle + chapterId;
/** `work` key of a season's title. */
export const seasonTitleKey = (seasonId: string): string => KeyPrefix.seasonTitle + seasonId;
/** `work` key of a season's sort rank. */
export const seasonRankKey = (seasonId: string): string => KeyPrefix.seasonRank + seasonId;
/** `work` key of a chapter's season. */
export const episodeSeasonKey = (chapterId: string): string => KeyPrefix.episodeSeason + chapterId;

// getMap throws when a remote update defined the name with another type;
// such a document is simply not a work.
function topMap(doc: Y.Doc, name: string): Y.Map<unknown> {
  try {
    return doc.getMap<unknown>(name);
  } catch {
    return fail(ModelMessage.invalidStructure);
  }
}

/** The `work` map of a document. */
export const workMap = (doc: Y.Doc): Y.Map<unknown> => topMap(doc, TopLevel.work);
/** The `references` map of a document. */
export const referencesMap = (doc: Y.Doc): Y.Map<unknown> => topMap(doc, TopLevel.references);
/** The `contributions` map of a document (entries are plain JSON objects). */
export const contributionsMap = (doc: Y.Doc): Y.Map<unknown> => topMap(doc, TopLevel.contributions);
/** The `publication` map of a document (entries are plain JSON objects). */
export const publicationMap = (doc: Y.Doc): Y.Map<unknown> => topMap(doc, TopLevel.publication);
