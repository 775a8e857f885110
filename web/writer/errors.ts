/** Error codes of the Writer that callers and the interface tell apart. */
export const WriterCode = {
  /** A step that needs a saved work found unsaved changes without a save error. */
  workNotSaved: 'MIRL_WORK_NOT_SAVED',
  changedDuringRestore: 'MIRL_CHANGED_DURING_RESTORE',
  changedDuringReplacement: 'MIRL_CHANGED_DURING_REPLACEMENT',
  changedDuringArchive: 'MIRL_CHANGED_DURING_ARCHIVE',
  /** The journal cannot give archive data. */
  archiveUnavailable: 'MIRL_ARCHIVE_UNAVAILABLE',
  invalidReplacement: 'MIRL_INVALID_REPLACEMENT',
  /** A replacement would take the manuscript past its character limit. */
  replacementLimit: 'MIRL_REPLACEMENT_LIMIT',
} as const;

/** Conditions of the Writer reported with these exact sentences. */
export const WriterMessage = {
  closed: 'This manuscript is closed.',
  noHistory: 'Version history is unavailable.',
  sceneUnavailable: 'The selected scene is unavailable in this version or the current work.',
  draftNeedsScene: 'An imported manuscript needs a scene.',
} as const;
