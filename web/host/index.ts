// The desktop host as the page sees it: the one bridge and every reader of the page globals.
export { bridgeOf, hostBridge, invokeHost, invokeWith, type HostBridge } from './bridge';
export { installCloseHandler, NATIVE_CLOSE_EVENT } from './close';
export { deviceKey, keyProtection, type KeyProtection } from './device-key';
export { HostCode } from './errors';
export { isPackaged, nativeAssistanceBridge, nativeCopiesBridge, nativeExportOffered, nativeRelay } from './globals';
export { pageScope, type PageScope } from './scope';
export { openWebsite, WEBSITE_HOST, WEBSITE_URL } from './website';
