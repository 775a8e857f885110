/** Error codes other components and the interface tell apart. */
export const ErrorCode = {
  workCapacity: 'MIRL_WORK_CAPACITY',
  identityMissing: 'MIRL_WORK_IDENTITY_MISSING',
  invalidDetails: 'MIRL_INVALID_WORK_DETAILS',
  invalidSeries: 'MIRL_INVALID_SERIES',
  invalidSeason: 'MIRL_INVALID_SEASON',
  invalidEpisode: 'MIRL_INVALID_EPISODE',
  notSeries: 'MIRL_NOT_SERIES',
  invalidChapterTitle: 'MIRL_INVALID_CHAPTER_TITLE',
  invalidChapterOrder: 'MIRL_INVALID_CHAPTER_ORDER',
  invalidChapterMove: 'MIRL_INVALID_CHAPTER_MOVE',
  invalidSceneMove: 'MIRL_INVALID_SCENE_MOVE',
  invalidReference: 'MIRL_INVALID_REFERENCE',
  referenceNotFound: 'MIRL_REFERENCE_NOT_FOUND',
  invalidOutline: 'MIRL_INVALID_OUTLINE',
  invalidSnapshot: 'MIRL_INVALID_WORK_SNAPSHOT',
  importContent: 'MIRL_IMPORT_CONTENT',
  importSize: 'MIRL_IMPORT_SIZE',
  exportLimit: 'MIRL_EXPORT_LIMIT',
} as const;

/** Internal conditions of the model, reported with these exact sentences. */
export const ModelMessage = {
  unsupportedFormat: 'Unsupported manuscript format.',
  invalidStructure: 'Invalid manuscript structure.',
  invalidSceneText: 'Invalid scene text.',
  chapterNotFound: 'Chapter not found.',
  sceneNotFound: 'Scene not found.',
  seasonNotFound: 'Season not found.',
  keepActiveScene: 'Keep at least one active scene.',
  uniqueChapterTitle: 'Choose a unique chapter title.',
  chooseSceneTitle: 'Choose a scene title.',
  chooseTitleAndEmpty: 'Choose a title and an empty manuscript.',
  chooseEmpty: 'Choose an empty manuscript.',
  draftNeedsScene: 'An imported manuscript needs a scene.',
} as const;

/** Throws the model error whose message is `message`. */
export function fail(message: string): never {
  throw new Error(message);
}
