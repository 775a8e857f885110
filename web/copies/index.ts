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
