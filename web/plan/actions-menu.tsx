/** The "⋯" button of a plan item and the menu it opens. */
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { panelContent } from './content-box';
import { isVisibleIn, placeMenu } from './placement';

/** One entry of an actions menu; `run` gets the menu's button, to take focus back later. */
export interface MenuItem {
  label: string;
  run(button: HTMLButtonElement): void;
}

function contentBox(el: Element): Element {
  return panelContent(el) ?? document.documentElement;
}

/** The menu, placed in fixed position near its button and kept there on scroll and resize. */
function Menu(props: { label: string; items: MenuItem[]; button: HTMLButtonElement; onClose(focusButton: boolean): void }) {
  const ref = useRef<HTMLDivElement>(null);
  const { button, onClose } = props;

  useLayoutEffect(() => {
    const menu = ref.current;
    if (!menu) return;
    const place = () => {
      const box = contentBox(button).getBoundingClientRect();
      const rect = button.getBoundingClientRect();
      if (!isVisibleIn(rect, box)) {
        onClose(false);
        return;
      }
      // The whole row stays visible: the menu goes under (or over) it, aligned with the button.
      const row = (button.closest('.plan-row') ?? button).getBoundingClientRect();
      const anchor = { left: rect.left, right: rect.right, top: Math.min(rect.top, row.top), bottom: Math.max(rect.bottom, row.bottom) };
      // Measured at its natural size, free of the limits of a previous placement.
      Object.assign(menu.style, { maxWidth: '', maxHeight: '' });
      const natural = menu.getBoundingClientRect();
      const p = placeMenu(anchor, box, { width: window.innerWidth, height: window.innerHeight }, Math.ceil(natural.width), Math.ceil(natural.height));
      Object.assign(menu.style, {
        left: `${p.left}px`,
        top: `${p.top}px`,
        maxWidth: `${p.maxWidth}px`,
        maxHeight: `${p.maxHeight}px`,
        visibility: 'visible',
      });
    };
    place();
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [button, onClose]);

  useLayoutEffect(() => {
    ref.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const outside = (e: PointerEvent) => {
      const target = e.target as Node | null;
      if (target && (ref.current?.contains(target) || button.contains(target))) return;
      onClose(false);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => document.removeEventListener('pointerdown', outside, true);
  }, [button, onClose]);

  const onKeyDown = (e: KeyboardEvent) => {
    const items = [...(ref.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const i = items.indexOf(document.activeElement as HTMLElement);
    const n = items.length;
    const next =
      e.key === 'ArrowDown' ? (i + 1) % n : e.key === 'ArrowUp' ? (i - 1 + n) % n : e.key === 'Home' ? 0 : e.key === 'End' ? n - 1 : -1;
    if (next >= 0) {
      e.preventDefault();
      items[next]?.focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onClose(true);
    } else if (e.key === 'Tab') {
      onClose(false);
    }
  };

  return (
    // Fixed from its first frame: drawn in the row's flow it would push the row, and its button, aside.
    <div ref={ref} class="plan-move-menu" role="menu" aria-label={props.label} onKeyDown={onKeyDown} style={{ position: 'fixed', left: 0, top: 0, visibility: 'hidden' }}>
      {props.items.map((item) => (
        <button
          type="button"
          role="menuitem"
          tabIndex={-1}
          key={item.label}
          onClick={() => {
            onClose(false);
            item.run(button);
          }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}

/**
 * The actions button of an item. Which menu is open is kept by the plan
 * (`open`), so that only one is open at a time.
 */
export function ActionsMenu(props: {
  /** "Actions pour" + " " + the item title. */
  label: string;
  /** Identifies the item's button, for focus after a move. */
  actionsKey: string;
  items: MenuItem[];
  open: boolean;
  onOpenChange(open: boolean): void;
}) {
  const button = useRef<HTMLButtonElement>(null);
  const { onOpenChange } = props;
  const latest = useRef(onOpenChange);
  latest.current = onOpenChange;
  // Stable for the menu's effects, always calling the latest handler.
  const close = useRef((focusButton: boolean) => {
    latest.current(false);
    if (focusButton) button.current?.focus();
  }).current;
  return (
    <>
      <button
        ref={button}
        type="button"
        class="plan-actions"
        data-actions={props.actionsKey}
        aria-label={props.label}
        title={props.label}
        aria-haspopup="menu"
        aria-expanded={props.open}
        onClick={() => onOpenChange(!props.open)}
      >
        ⋯
      </button>
      {props.open && button.current && (
        <Menu label={props.label} items={props.items} button={button.current} onClose={close} />
      )}
    </>
  );
}
