/** Where a dragged chapter or scene would land, from the rows' boxes on screen. */

/** A vertical box on screen, in viewport pixels. */
export interface Box {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

/** A chapter row and its scene rows, as measured. */
export interface ChapterLayout {
  id: string;
  /** Key of its season group ("" for no season). */
  group: string;
  /** The chapter's whole block: its heading row and its scenes. */
  block: Box;
  scenes: { id: string; box: Box }[];
  /** The "Scène +" link, target in a chapter without other scenes. */
  add: Box;
}

/** The measured plan. */
export interface PlanLayout {
  plan: Box;
  /** Each season group's box, by group key. */
  groups: Map<string, Box>;
  chapters: ChapterLayout[];
}

/** What is being dragged. */
export type DragSource = { kind: 'chapter'; id: string; group: string } | { kind: 'scene'; id: string };

/** A drop target: the move to run and the line that marks it. */
export interface DropTarget {
  /** Target chapter of a scene move; absent for a chapter move. */
  chapter?: string;
  before: string | null;
  line: { top: number; left: number; width: number };
}

/** Line offsets: above the row it goes before, below the last row otherwise. */
export const enum Line {
  above = 4,
  below = 3,
  indent = 18,
  narrower = 36,
  minWidth = 80,
}

const inside = (b: Box, x: number, y: number) => y >= b.top && y <= b.bottom && x >= b.left && x <= b.left + b.width;
const middle = (b: Box) => (b.top + b.bottom) / 2;

function lineAt(box: Box, before: boolean): DropTarget['line'] {
  return {
    top: before ? box.top - Line.above : box.bottom + Line.below,
    left: box.left + Line.indent,
    width: Math.max(Line.minWidth, box.width - Line.narrower),
  };
}

// Before the first other row whose middle lies below the pointer, else after the last.
function amongRows(rows: { id: string; box: Box }[], y: number): { before: string | null; line: DropTarget['line'] } | null {
  if (rows.length === 0) return null;
  const next = rows.find((r) => middle(r.box) > y);
  return next ? { before: next.id, line: lineAt(next.box, true) } : { before: null, line: lineAt(rows[rows.length - 1].box, false) };
}

/** The target under the pointer at (x, y), or null when there is none. */
export function dropTarget(layout: PlanLayout, source: DragSource, x: number, y: number): DropTarget | null {
  if (!inside(layout.plan, x, y)) return null;
  if (source.kind === 'chapter') {
    const group = layout.groups.get(source.group);
    if (!group || y < group.top || y > group.bottom) return null;
    const others = layout.chapters
      .filter((c) => c.group === source.group && c.id !== source.id)
      .map((c) => ({ id: c.id, box: c.block }));
    return amongRows(others, y);
  }
  const chapter = layout.chapters.find((c) => y >= c.block.top && y <= c.block.bottom);
  if (!chapter) return null;
  const others = chapter.scenes.filter((s) => s.id !== source.id);
  const place = amongRows(others, y);
  if (place) return { chapter: chapter.id, ...place };
  return { chapter: chapter.id, before: null, line: lineAt(chapter.add, true) };
}

/** Edge band and step of the automatic scroll while dragging. */
export const enum AutoScroll {
  band = 32,
  step = 12,
}

/** Scroll step for a pointer at `y` in a scrolling box: −12 near the top, +12 near the bottom, else 0. */
export function autoScrollStep(box: { top: number; bottom: number }, y: number): number {
  if (y < box.top + AutoScroll.band) return -AutoScroll.step;
  if (y > box.bottom - AutoScroll.band) return AutoScroll.step;
  return 0;
}
