import * as Y from 'yjs';
import { Origin, workMap } from '../model';

/**
 * The plan's undo: only moves made through the plan, never merged, so that
 * each move is one step. The caller destroys it when the plan closes.
 */
export function createPlanUndo(doc: Y.Doc): Y.UndoManager {
  return new Y.UndoManager(workMap(doc), { trackedOrigins: new Set([Origin.planMove]), captureTimeout: 0 });
}
