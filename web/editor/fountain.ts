/** How each Fountain line kind is drawn in the editor. */
import type { FountainKind } from '../base';

/** The class a line of this kind carries, or null for action. */
export function fountainLineClass(kind: FountainKind): string | null {
  return kind === 'action' ? null : `fountain-${kind}`;
}
