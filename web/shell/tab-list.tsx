/** The tabs of a panel group in the panel header, with arrow-key selection. */
import type { Language } from '../base';
import { tabLabel, type PanelId } from './panels';

/** A tab list over `ids`; Left, Right, Home and End move between them. */
export function TabList(props: { ids: readonly PanelId[]; current: PanelId; language: Language; onPick(id: PanelId): void }) {
  const onKey = (e: KeyboardEvent) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const i = props.ids.indexOf(props.current);
    const n = props.ids.length;
    const next =
      e.key === 'ArrowRight' ? (i + 1) % n : e.key === 'ArrowLeft' ? (i - 1 + n) % n : e.key === 'Home' ? 0 : e.key === 'End' ? n - 1 : -1;
    if (next < 0) return;
    e.preventDefault();
    props.onPick(props.ids[next]);
    requestAnimationFrame(() =>
      (e.currentTarget as HTMLElement | null)?.querySelector<HTMLElement>(`[data-tab="${props.ids[next]}"]`)?.focus(),
    );
  };
  return (
    <div class="panel-tabs" role="tablist" onKeyDown={onKey}>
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
