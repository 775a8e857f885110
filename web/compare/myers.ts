/** The shortest edit script between two segment lists, bounded in edits and steps. */
import { ComparisonLimit } from './limits';

/** One segment of an edit script. */
export interface ScriptSegment {
  readonly kind: 'equal' | 'added' | 'removed';
  readonly text: string;
}

// Diagonals -129…129 fit 128 edits and the neighbours a pass reads.
const CENTRE = ComparisonLimit.edits + 1;
const DIAGONALS = 2 * CENTRE + 1;

/**
 * Myers' greedy search for the shortest edit script from `a` to `b`. Gives up
 * (null) beyond 128 edits or 500,000 steps, so very different texts cost
 * little; otherwise answers the script in order, walked back through the
 * diagonal tables saved before each pass.
 */
export function editScript(a: readonly string[], b: readonly string[], stepLimit: number = ComparisonLimit.steps): ScriptSegment[] | null {
  const n = a.length;
  const m = b.length;
  const maxEdits = Math.min(ComparisonLimit.edits, n + m);
  const v = new Int32Array(DIAGONALS);
  v[CENTRE + 1] = 0;
  const saved: Int32Array[] = [];
  let steps = 0;
  for (let d = 0; d <= maxEdits; d++) {
    saved.push(v.slice());
    for (let k = -d; k <= d; k += 2) {
      if (++steps > stepLimit) return null;
      let x = k === -d || (k !== d && v[CENTRE + k - 1] < v[CENTRE + k + 1]) ? v[CENTRE + k + 1] : v[CENTRE + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x++;
        y++;
        if (++steps > stepLimit) return null;
      }
      v[CENTRE + k] = x;
      if (x >= n && y >= m) return walkBack(a, b, saved, d, n, m);
    }
  }
  return null;
}

function walkBack(a: readonly string[], b: readonly string[], saved: readonly Int32Array[], edits: number, n: number, m: number): ScriptSegment[] {
  const reversed: ScriptSegment[] = [];
  let x = n;
  let y = m;
  for (let d = edits; d > 0; d--) {
    const v = saved[d];
    const k = x - y;
    const down = k === -d || (k !== d && v[CENTRE + k - 1] < v[CENTRE + k + 1]);
    const previousK = down ? k + 1 : k - 1;
    const previousX = v[CENTRE + previousK];
    const previousY = previousX - previousK;
    const snakeStart = down ? previousX : previousX + 1;
    while (x > snakeStart) {
      x--;
      y--;
      reversed.push({ kind: 'equal', text: a[x] });
    }
    reversed.push(down ? { kind: 'added', text: b[previousY] } : { kind: 'removed', text: a[previousX] });
    x = previousX;
    y = previousY;
  }
  while (x > 0) {
    x--;
    reversed.push({ kind: 'equal', text: a[x] });
  }
  return reversed.reverse();
}
