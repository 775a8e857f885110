export { ArchiveCode, type ArchiveCodeValue } from './errors';
export {
  ARCHIVE_MEDIA_TYPE,
  WORKSHOP_ARCHIVE_FILE_NAME,
  WORKSHOP_FILE_MAX_BYTES,
  WORKSHOP_MAGIC,
  WORK_ARCHIVE_FILE_NAME,
  WORK_FILE_MAX_BYTES,
  WORK_MAGIC,
  WORK_MAGIC_V1,
} from './format';
export {
  WORKSHOP_CODE_PREFIX,
  WORK_CODE_PREFIX,
  isRecoveryCode,
  isWorkshopCode,
  newRecoveryCode,
  newWorkshopCode,
  recoveryKeyBytes,
  workshopKeyBytes,
} from './recovery-code';
export { writeArchive, type WrittenArchive } from './write-archive';
export { readArchive, type ReadArchive } from './read-archive';
export { writeWorkshop, type WorkshopBookData, type WrittenWorkshop } from './write-workshop';
export { readWorkshop, type ReadWorkshop, type WorkshopBook } from './read-workshop';
export { archiveMarkdown, readArchiveMoment, renderArchive, type RenderedArchive } from './render';
export { checkCopyFileSize, copyFileKind, type CopyFileKind } from './copy-file';
export { checkWorkView } from './work-check';
