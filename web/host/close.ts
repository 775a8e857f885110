/** The page's side of the closing handshake with the desktop host. */

/** The window event the host's close script dispatches. */
export const NATIVE_CLOSE_EVENT = 'MIRL_NATIVE_CLOSE';

/**
 * Listens for the host's close requests, then tells the host the page can honour them. The
 * order matters: a request that comes before the flag is finished by the host without the page.
 */
export function installCloseHandler(onClose: () => void): void {
  globalThis.addEventListener(NATIVE_CLOSE_EVENT, onClose);
  Object.defineProperty(globalThis, '__MIRL_CLOSE_HANDLER_READY__', { value: true, configurable: true, writable: true });
}
