import type * as Y from 'yjs';
import { moveChapter, moveScene, moveSeason } from '../model';

/** An item of the plan. */
export type PlanItem =
  | { kind: 'season'; id: string; title: string }
  | { kind: 'chapter'; id: string; title: string }
  | { kind: 'scene'; id: string; title: string; chapter: string };

/** A move: the item, its target chapter (scenes only) and the item to go before, or null for the end. */
export interface MoveRequest {
  item: PlanItem;
  chapter?: string;
  before: string | null;
}

/** Key of an item, unique across kinds. */
export const itemKey = (item: Pick<PlanItem, 'kind' | 'id'>): string => `${item.kind}:${item.id}`;

/** Runs a move through the model; a vanished or regrouped target throws rather than landing elsewhere. */
export function applyMove(doc: Y.Doc, request: MoveRequest): void {
  const { item, before } = request;
  if (item.kind === 'scene') moveScene(doc, item.id, request.chapter ?? item.chapter, before);
  else if (item.kind === 'chapter') moveChapter(doc, item.id, before);
  else moveSeason(doc, item.id, before);
}
