import { useEffect, useRef } from 'preact/hooks';
import type { ReadingCopy } from './reading-copy';

// WebKitGTK rounds each monospace advance to a whole pixel (9.6 px becomes 10 px at 12 pt), so a
// full 59-cell line would wrap inside its 6-inch column and push the page past its 54 lines. The
// lines are already cut to their widths: on wide screens they are drawn as they are.
const UNWRAPPED_LINES = '@media (min-width: 701px) { .screenplay-paper p { white-space: pre; } }';

/**
 * Draws an accepted reading copy with its own style sheet, in a shadow root
 * so that its rules and the page's never meet.
 */
export function CopyFrame(props: { copy: ReadingCopy }) {
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = host.current;
    if (!el) return;
    const root = el.shadowRoot ?? el.attachShadow({ mode: 'open' });
    const own = document.createElement('style');
    own.textContent = props.copy.style;
    const lines = document.createElement('style');
    lines.textContent = UNWRAPPED_LINES;
    root.replaceChildren(own, lines, props.copy.paper.cloneNode(true));
  }, [props.copy]);
  return <div class="reading-copy-paper" ref={host} />;
}
