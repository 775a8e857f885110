/** Drag and drop of chapters and scenes in the plan. */
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { autoScrollStep, dropTarget, type Box, type DragSource, type DropTarget, type PlanLayout } from './drop';
import type { MoveRequest, PlanItem } from './moves';

/** Distance before a press becomes a drag, and how long a click after a drag is swallowed. */
export const enum Drag {
  threshold = 8,
  clickGuardMs = 250,
  labelOffset = 12,
}

/** What the plan draws while a drag is active. */
export interface DragView {
  item: PlanItem;
  x: number;
  y: number;
  target: DropTarget | null;
}

const box = (el: Element): Box => {
  const r = el.getBoundingClientRect();
  return { top: r.top, bottom: r.bottom, left: r.left, width: r.width };
};

/** Measures the plan's rows, marked with `data-plan-group`, `data-plan-chapter` and `data-plan-scene`. */
export function measurePlan(plan: Element): PlanLayout {
  const groups = new Map<string, Box>();
  for (const g of plan.querySelectorAll<HTMLElement>('[data-plan-group]')) groups.set(g.dataset.planGroup ?? '', box(g));
  const chapters = [...plan.querySelectorAll<HTMLElement>('[data-plan-chapter]')].map((c) => ({
    id: c.dataset.planChapter ?? '',
    group: c.closest<HTMLElement>('[data-plan-group]')?.dataset.planGroup ?? '',
    block: box(c),
    scenes: [...c.querySelectorAll<HTMLElement>('[data-plan-scene]')].map((s) => ({ id: s.dataset.planScene ?? '', box: box(s) })),
    add: box(c.querySelector('.plan-add-scene') ?? c),
  }));
  return { plan: box(plan), groups, chapters };
}

interface Gesture {
  item: PlanItem;
  source: DragSource;
  x0: number;
  y0: number;
  active: boolean;
  x: number;
  y: number;
  target: DropTarget | null;
}

/**
 * The drag gesture. `start` is wired to a title's pointer press; `blocked`
 * tells whether a dialog or a menu forbids dragging; `onDrop` runs the move.
 */
export function useDrag(options: {
  plan: { current: HTMLElement | null };
  scroller(): HTMLElement | null;
  blocked(): boolean;
  onDrop(request: MoveRequest): void;
}) {
  const [view, setView] = useState<DragView | null>(null);
  const gesture = useRef<Gesture | null>(null);
  const endedAt = useRef(-Infinity);
  const frame = useRef(0);
  const opts = useRef(options);
  opts.current = options;
  const detach = useRef<() => void>(() => undefined);

  const end = useCallback((drop: boolean) => {
    const g = gesture.current;
    gesture.current = null;
    detach.current();
    cancelAnimationFrame(frame.current);
    if (!g?.active) return;
    endedAt.current = performance.now();
    setView(null);
    if (drop && g.target) {
      const request: MoveRequest = { item: g.item, before: g.target.before };
      if (g.target.chapter !== undefined) request.chapter = g.target.chapter;
      opts.current.onDrop(request);
    }
  }, []);

  const retarget = useCallback(() => {
    const g = gesture.current;
    const plan = opts.current.plan.current;
    if (!g || !plan) return;
    g.target = dropTarget(measurePlan(plan), g.source, g.x, g.y);
    setView({ item: g.item, x: g.x, y: g.y, target: g.target });
  }, []);

  // Scrolls near the content's edges, one step per frame, while the drag lasts.
  const scrollLoop = useCallback(() => {
    const g = gesture.current;
    const scroller = opts.current.scroller();
    if (!g?.active || !scroller) return;
    const step = autoScrollStep(scroller.getBoundingClientRect(), g.y);
    if (step !== 0) {
      scroller.scrollTop += step;
      retarget();
    }
    frame.current = requestAnimationFrame(scrollLoop);
  }, [retarget]);

  const start = useCallback(
    (e: PointerEvent, item: PlanItem, group: string) => {
      if (e.button !== 0 || e.pointerType === 'touch' || gesture.current || opts.current.blocked()) return;
      if (item.kind === 'season') return;
      const source: DragSource = item.kind === 'chapter' ? { kind: 'chapter', id: item.id, group } : { kind: 'scene', id: item.id };
      gesture.current = { item, source, x0: e.clientX, y0: e.clientY, active: false, x: e.clientX, y: e.clientY, target: null };
      const move = (ev: PointerEvent) => {
        const g = gesture.current;
        if (!g) return;
        g.x = ev.clientX;
        g.y = ev.clientY;
        if (!g.active) {
          if (Math.hypot(g.x - g.x0, g.y - g.y0) < Drag.threshold) return;
          g.active = true;
          frame.current = requestAnimationFrame(scrollLoop);
        }
        ev.preventDefault();
        retarget();
      };
      const up = () => end(true);
      const cancel = () => end(false);
      const key = (ev: KeyboardEvent) => {
        if (ev.key !== 'Escape' || !gesture.current?.active) return;
        ev.preventDefault();
        end(false);
      };
      window.addEventListener('pointermove', move);
      window.addEventListener('pointerup', up);
      window.addEventListener('pointercancel', cancel);
      window.addEventListener('keydown', key, true);
      detach.current = () => {
        window.removeEventListener('pointermove', move);
        window.removeEventListener('pointerup', up);
        window.removeEventListener('pointercancel', cancel);
        window.removeEventListener('keydown', key, true);
      };
    },
    [end, retarget, scrollLoop],
  );

  // The click a release sends right after a drag must neither press the
  // title nor, released outside the panel, close it: caught before anyone.
  useEffect(() => {
    const guard = (e: MouseEvent) => {
      if (performance.now() - endedAt.current < Drag.clickGuardMs) {
        e.preventDefault();
        e.stopPropagation();
      }
    };
    window.addEventListener('click', guard, true);
    return () => window.removeEventListener('click', guard, true);
  }, []);

  const reset = useCallback(() => {
    gesture.current = null;
    detach.current();
    cancelAnimationFrame(frame.current);
    setView(null);
  }, []);

  useEffect(() => reset, [reset]);

  return { view, start, reset };
}
