/** Fullscreen writing: the host's window in packaged mode, the page Fullscreen API otherwise. */
import { invokeHost, isPackaged } from '../host';

/** The window event that carries the page's belief about native fullscreen. */
export const NATIVE_FULLSCREEN_EVENT = 'MIRL_NATIVE_FULLSCREEN';

// The host sends nothing back: this is what the page believes, false at load
// and corrected by nothing but the next command.
let nativeFullscreen = false;

/** The page's belief about the window's native fullscreen state. */
export function isNativeFullscreen(): boolean {
  return nativeFullscreen;
}

/**
 * Sends "writing_fullscreen": `leave` false toggles, true leaves. After the
 * command returns, updates the flag and dispatches the event; answers the flag.
 */
export async function nativeFullscreenCommand(leave: boolean): Promise<boolean> {
  await invokeHost('writing_fullscreen', { leave });
  nativeFullscreen = !leave && !nativeFullscreen;
  globalThis.dispatchEvent(new CustomEvent(NATIVE_FULLSCREEN_EVENT, { detail: { fullscreen: nativeFullscreen } }));
  return nativeFullscreen;
}

/** Whether writing is fullscreen now, by the rule of the current mode. */
export function isFullscreen(): boolean {
  return isPackaged() ? nativeFullscreen : document.fullscreenElement != null;
}

/**
 * What the fullscreen button does: leaves when on, enters (toggles) when off.
 * Answers whether fullscreen is on afterwards; rejects on any failure.
 */
export async function toggleFullscreen(): Promise<boolean> {
  if (isPackaged()) return nativeFullscreenCommand(nativeFullscreen);
  if (document.fullscreenElement) {
    await document.exitFullscreen();
    return false;
  }
  await document.documentElement.requestFullscreen();
  return true;
}

/** Calls `listener` with the new state whenever fullscreen changes; answers the function that stops it. */
export function onFullscreenChange(listener: (on: boolean) => void): () => void {
  const native = (e: Event) => listener(Boolean((e as CustomEvent<{ fullscreen?: unknown }>).detail?.fullscreen));
  const page = () => {
    if (!isPackaged()) listener(document.fullscreenElement != null);
  };
  globalThis.addEventListener(NATIVE_FULLSCREEN_EVENT, native);
  document.addEventListener('fullscreenchange', page);
  return () => {
    globalThis.removeEventListener(NATIVE_FULLSCREEN_EVENT, native);
    document.removeEventListener('fullscreenchange', page);
  };
}

// A panel or an inline action takes Escape for itself first.
function escapeBelongsElsewhere(): boolean {
  return document.querySelector('#work-panel:not([hidden]), .inline-action') !== null;
}

/**
 * Installs the packaged-mode keys for the life of the page: F11 toggles,
 * Escape leaves (unless a panel or an inline action is present). Repeated
 * keys, handled events and modified keys are left alone; failures are ignored.
 * Answers the function that removes the listener.
 */
export function installFullscreenKeys(target: Window = window): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (!isPackaged() || e.repeat || e.defaultPrevented) return;
    if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    let leave: boolean;
    if (e.key === 'F11') leave = false;
    else if (e.key === 'Escape' && !escapeBelongsElsewhere()) leave = true;
    else return;
    // F11 is ours alone; Escape stays visible to whatever listens after us.
    if (!leave) e.preventDefault();
    void nativeFullscreenCommand(leave).catch(() => undefined);
  };
  target.addEventListener('keydown', onKey);
  return () => target.removeEventListener('keydown', onKey);
}
