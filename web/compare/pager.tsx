import { useEffect, useRef } from 'preact/hooks';

/** Props of {@link Pager}. */
export interface PagerProps {
  readonly label: string;
  readonly page: number;
  readonly count: number;
  readonly previous: string;
  readonly next: string;
  readonly number: (n: number) => string;
  readonly onPage: (page: number) => void;
}

/**
 * Previous and next buttons around "page / count". A focused button that
 * reaches the first or last page becomes disabled, so focus moves to the other.
 */
export function Pager(props: PagerProps) {
  const previous = useRef<HTMLButtonElement>(null);
  const next = useRef<HTMLButtonElement>(null);
  const focusNext = useRef<{ current: HTMLButtonElement | null } | null>(null);
  // The other button is enabled only once the new page is drawn.
  useEffect(() => {
    focusNext.current?.current?.focus();
    focusNext.current = null;
  });
  const go = (page: number, other: { current: HTMLButtonElement | null }, atEnd: boolean, event: MouseEvent) => {
    const pressed = event.currentTarget as HTMLButtonElement;
    if (atEnd && pressed.ownerDocument.activeElement === pressed) focusNext.current = other;
    props.onPage(page);
  };
  return (
    <nav class="compare-pager" aria-label={props.label}>
      <button ref={previous} type="button" disabled={props.page === 0} onClick={(e) => go(props.page - 1, next, props.page - 1 === 0, e)}>
        {props.previous}
      </button>
      <span role="status">
        {props.number(props.page + 1)} / {props.number(props.count)}
      </span>
      <button ref={next} type="button" disabled={props.page >= props.count - 1} onClick={(e) => go(props.page + 1, previous, props.page + 1 === props.count - 1, e)}>
        {props.next}
      </button>
    </nav>
  );
}
