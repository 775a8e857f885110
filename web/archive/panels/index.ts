export {
  CopiesPanel,
  LibraryCopyLinks,
  RecoverPanel,
  WorkshopPanel,
  saveCopy,
  type CopiesPanelProps,
  type CopyPanelProps,
  type LibraryCopyLinksProps,
} from './copies-panel';
export { KeepCopySection, type KeepCopyProps, type PreparedCopy } from './keep-copy';
export { LibraryCopySection, type LibraryCopyProps } from './library-copy';
export { OpenCopySection, type OpenCopyProps } from './open-copy';
export { SealedCopy, type SealedCopyProps } from './sealed-copy';
export { COPY_TEXTS, type CopyTexts } from './texts';
export type { CopyLibrary, SaveCopy } from './types';
export { copyFailureText, versionCountText, workCountText, worksAddedText, workshopLineText, type CopyFailureContext } from './wording';
