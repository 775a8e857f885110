import { useEffect, useRef } from 'preact/hooks';
import type { ReadingCopy } from './reading-copy';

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
    const style = document.createElement('style');
    style.textContent = props.copy.style;
    root.replaceChildren(style, props.copy.paper.cloneNode(true));
  }, [props.copy]);
  return <div class="reading-copy-paper" ref={host} />;
}
