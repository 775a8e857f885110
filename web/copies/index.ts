export { createBrowserCopyFiles, browserCopyName, isBrowserFolder } from './browser';
export type { DirectoryPicker } from './browser';
export { createNativeCopyFiles, isNativeFolder } from './native';
export { selectCopyFiles } from './select';
export type { CopyScope } from './select';
export { CopyCode, type CopyCodeValue } from './errors';
export { MAX_COPY_BYTES, MIN_COPY_BYTES } from './types';
export type {
  BrowserFolder,
  CopyFileContents,
  CopyFileHandle,
  CopyFiles,
  CopyFolder,
  CopyPermissionState,
  CopyTarget,
  CopyWritable,
  CopyWritten,
  NativeFolder,
} from './types';
export { CopiesManager, COPY_DELAY, COPY_LATEST } from './manager';
export type { CopiesLibrary, CopiesOptions, CopiesPhase, CopiesWriter, CopyArchive, SealArchive } from './manager';
export { PAGE_CLOCK, type CopiesClock } from './clock';
export { checkDestination, checkDestinationSecret, DESTINATION_INVALID, nextSlot, type Destination, type DestinationSecret } from './destination';
export { DESTINATIONS_DATABASE, DESTINATIONS_DATABASE_VERSION, openDestinationStore, type DestinationStore } from './destination-store';
export { workStamp, type StampSource } from './stamp';
export { AutoCopySection, type AutoCopyProps } from './section';
export { COPIES_TEXTS, copyStatusText, type CopiesTexts } from './texts';
