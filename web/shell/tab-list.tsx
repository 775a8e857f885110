/** The tabs of a panel group in the panel header, with arrow-key selection. */
import { useLayoutEffect, useRef } from 'preact/hooks';
import type { Language } from '../base';
import { tabLabel, type PanelId } from './panels';

/** A tab list over `ids`; Left, Right, Home and End move between them, and focus follows the selection. */
export function TabList(props: { ids: readonly PanelId[]; current: PanelId; language: Language; onPick(id: PanelId): void }) {
  const list = useRef<HTMLDivElement>(null);
  const focusSelected = useRef(false);
  // The selected tab is drawn by the next render: focus it then, not from the key event.
  useLayoutEffect(() => {
    if (!focusSelected.current) return;
    focusSelected.current = false;
    list.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.focus();
  }, [props.current]);

  const onKey = (e: KeyboardEvent) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const i = props.ids.indexOf(props.current);
    const n = props.ids.length;
    const next =
      e.key === 'ArrowRight' ? (i + 1) % n : e.key === 'ArrowLeft' ? (i - 1 + n) % n : e.key === 'Home' ? 0 : e.key === 'End' ? n - 1 : -1;
    if (next < 0) return;
    e.preventDefault();
    focusSelected.current = true;
    props.onPick(props.ids[next]);
  };
  return (
    <div class="panel-tabs" role="tablist" ref={list} onKeyDown={onKey}>
      {props.ids.map((id) => (
        <button
          type="button"
          role="tab"
          key={id}
          data-tab={id}
          aria-selected={id === props.current}
          tabIndex={id === props.current ? 0 : -1}
          onClick={() => props.onPick(id)}
        >
          {tabLabel(id, props.language)}
        </button>
      ))}
    </div>
  );
}
