// The offline shell of the browser edition: the page's runtime, the worker's parts and the about panel.
export { AboutPanel, type AboutLibrary, type AboutPanelProps } from './about-panel';
export { OfflineCode, type OfflineCodeValue } from './codes';
export { fetchVerifiedAsset, MAX_ASSET_BYTES, type FetchLike } from './fetch-asset';
export { ACTIVATE_UPDATE, CHECK_SHELL, confirmsShellReady, fromOwnWindow, SHELL_READY, type ShellReadyReply } from './messages';
export { browserPlatform, type InstallPromptLike, type RegistrationLike, type ShellPlatform, type WorkerContainerLike, type WorkerLike } from './platform';
export { readShellRelease, SHELL_CACHE_PREFIX, shellCacheName, type ShellAsset, type ShellRelease } from './release';
export { shellAssetFor, type ShellRequest } from './requests';
export {
  ACTIVATION_TIMEOUT_MS,
  READY_TIMEOUT_MS,
  ShellRuntime,
  UPDATE_CHECK_INTERVAL_MS,
  WORKER_SCOPE,
  WORKER_URL,
  type OfflineState,
} from './runtime';
export { offlineTexts } from './texts';
export { startOfflineWorker, type WorkerScopeLike } from './worker';
