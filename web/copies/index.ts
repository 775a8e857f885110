export { createBrowserCopyFiles, browserCopyName, isBrowserFolder } from './browser';
export type { DirectoryPicker } from './browser';
export { createNativeCopyFiles, isNativeFolder } from './native';
export type { HostBridge } from './native';
export { selectCopyFiles } from './select';
export type { CopyScope } from './select';
export { toBase64Url, sha256Hex } from './encoding';
export { CopyCode, MAX_COPY_BYTES, MIN_COPY_BYTES } from './types';
export type {
  BrowserFolder,
  CopyCodeValue,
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
