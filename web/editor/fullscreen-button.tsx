/** The fullscreen toggle at the top right of the window. */
import { useEffect, useRef, useState } from 'preact/hooks';
import { isFullscreen, onFullscreenChange, toggleFullscreen } from './fullscreen';
import { editorTexts } from './texts';
import type { Language, LocalText } from '../base';

/** Props of {@link FullscreenButton}. */
export interface FullscreenButtonProps {
  language: Language;
  /** Closes the open panel; called when the button entered fullscreen. */
  onEnter?(): void;
  /** Shows the workspace notice. */
  showNotice(text: LocalText): void;
}

/** Enters or leaves fullscreen; follows every change of the fullscreen state. */
export function FullscreenButton(props: FullscreenButtonProps) {
  const t = editorTexts[props.language];
  const [on, setOn] = useState(isFullscreen);
  const running = useRef(false);
  useEffect(() => {
    setOn(isFullscreen());
    return onFullscreenChange(setOn);
  }, []);
  const press = async () => {
    if (running.current) return;
    running.current = true;
    try {
      if (await toggleFullscreen()) props.onEnter?.();
    } catch {
      props.showNotice((l) => editorTexts[l].fullscreenUnavailable);
    } finally {
      running.current = false;
    }
  };
  const label = on ? t.leaveFullscreen : t.enterFullscreen;
  return (
    <button type="button" class="fullscreen-toggle" aria-label={label} title={label} aria-pressed={on} onClick={press}>
      <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.5">
        {on ? <path d="M6 2v4H2M10 2v4h4M6 14v-4H2M10 14v-4h4" /> : <path d="M2 6V2h4M14 6V2h-4M2 10v4h4M14 10v4h-4" />}
      </svg>
    </button>
  );
}
